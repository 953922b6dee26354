// Screenshots of the display as BMP files.
#pragma once

#include <string>

void take_screenshot();
std::string make_screenshot_name(const char* prefix);
char* int_to_text(long value, char* buffer, int base);
