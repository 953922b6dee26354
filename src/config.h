// The configuration file.
#pragma once

#include <string>

extern bool vkeyboard_enabled;
extern bool usb_auto;
extern bool switch_keys;
extern char* background_path;

void read_configuration();
// read_configuration with start_display in place of init_video_and_shell.
void read_configuration_with(void (*start_display)());
std::string decode_value(const char* text);
