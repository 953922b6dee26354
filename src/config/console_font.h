// GENERAL "font" and "font_fallback": the console emulation's font, read from
// a file or taken by the name of a font shipped with the program.
#pragma once

#include <string>

#include "screen/font_load.h"

// The file a value names: an absolute path as it is; else the path relative
// to the configuration file's folder when there is such a file; else a
// shipped font of that name (with or without its extension) in the fonts
// folder beside the configuration file, then in the shipped data's. "" when
// nothing is found.
std::string find_font_file(const std::string& value, const std::string& config_dir);

// The folder of a configuration file's path ("." for a bare name).
std::string config_folder(const std::string& config_path);

// The console's font made from the values of "font" and "font_fallback"
// (null or empty: none). Returns "" with font ready, or one line naming the
// file and what is wrong: the font is then not ready, and the caller keeps the
// built-in font. A fallback that cannot be read is reported the same way and
// left out; the font is made without it.
std::string load_console_font(const char* font_value, const char* fallback_value,
                              const std::string& config_dir, LoadedFont& font,
                              std::string* fallback_error);
