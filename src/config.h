// The configuration file.
#pragma once

#include <string>

extern bool vkeyboard_enabled;
extern bool usb_auto;
extern bool switch_keys;
extern char* background_path;
// GENERAL "emulation" is "linux": the full console emulation instead of the interpreter.
extern bool console_emulation;
// GENERAL "scrollback": lines kept for the console emulation, 0 to scrollback_bound.
extern int scrollback_lines;
extern const int scrollback_bound;

void read_configuration();
std::string decode_value(const char* text);
