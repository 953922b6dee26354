// Screenshots of the display as BMP files.
#pragma once

#include <string>

// The screen saved as a BMP file at path; false when it could not be written.
bool save_screenshot(const char* path);
std::string make_screenshot_name(const char* prefix);
char* int_to_text(long value, char* buffer, int base);
