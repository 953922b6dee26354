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
// GENERAL "scale": the window's size in multiples of 320x240, 1 to window_scale_max.
extern int window_scale;
// GENERAL "frame_ms": while output keeps coming, the console emulation shows
// its text at most once every this many ms; 0 (the default) after every read.
extern int frame_ms;
extern const int frame_ms_bound;
// GENERAL "bell": "none" turns off the console emulation's flash at BEL.
extern bool bell_flash;

void read_configuration();
// Builds the on-screen keyboard the configuration file describes, as start-up
// does when the keyboard is enabled; keyboard stays null when it has none.
void build_configured_keyboard();
// read_configuration with start_display in place of init_video_and_shell.
void read_configuration_with(void (*start_display)());
std::string decode_value(const char* text);
// 16 comma-separated colours, each an RGB565 number or #rrggbb (taken to its
// nearest RGB565), into colours. False, with what is wrong in problem, when the
// text is not such a list; colours is then left as it was.
bool decode_palette(const char* text, int colours[16], std::string* problem);
