// The configuration file.
#pragma once

#include <string>

class IniReader;

// Reads the file at path into settings, calling start_display once the
// GENERAL values are read, then applies the colours and builds the keyboard.
void read_configuration(const char* path, void (*start_display)());
// Builds the on-screen keyboard the file at path describes, as start-up does
// when the keyboard is enabled; keyboard stays null when it has none.
void build_configured_keyboard(const char* path);
// The keyboard's modifier section built, the screen first repainted from the
// background picture: loaded again from background_path unless it has just
// been loaded from it.
void repaint_and_build_modifier_section(bool picture_just_loaded = false);
// GENERAL "pad_log" and the section PAD into settings, the entries in the
// file's order.
void read_pad_section(const IniReader& ini);
// GENERAL "font" and "font_fallback" read into settings.console_font for the
// console emulation, the terminal then drawn in it; a font that cannot be
// read is reported in one line and the built-in font kept.
void read_console_font(const IniReader& ini, const char* config_path);
std::string decode_value(const char* text);
// The shell's HOME for GENERAL "home": absent or empty, default_shell_home;
// "auto", user_home() (default_shell_home when no home is known); else the
// value as it stands.
std::string shell_home_from(const char* value);
// 16 comma-separated colours, each an RGB565 number or #rrggbb (taken to its
// nearest RGB565), into colours. False, with what is wrong in problem, when the
// text is not such a list; colours is then left as it was.
bool decode_palette(const char* text, int colours[16], std::string* problem);
