// The configuration file.
#pragma once

#include <string>

extern bool vkeyboard_enabled;
extern bool usb_auto;
extern bool switch_keys;
extern char* background_path;

void read_configuration();
std::string decode_value(const char* text);
