// GENERAL "font" and "font_fallback": the console emulation's font, read from
// a file or taken by the name of a font shipped with the program.
#pragma once

#include <map>
#include <memory>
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

// The sizes of the console font shipped with the program, smallest first:
// Terminus at its cell sizes, and the bold variant of each that has one
// (null for none), taken for bold cells where it is found.
struct ShippedFont {
    const char* name;
    int width, height;
    const char* bold_name;
};
extern const ShippedFont shipped_fonts[];
extern const int shipped_font_count;

// For font=auto on a screen w pixels wide: the largest shipped size that
// gives at least 80 columns, from those found (found(i) says whether
// shipped_fonts[i] is there); -1 for the built-in font: under 480 pixels, or
// none found.
int auto_font_index(int w, bool (*found)(int index, const std::string& config_dir),
                    const std::string& config_dir);
// Whether shipped_fonts[index] is found beside the configuration or in the
// shipped data.
bool shipped_font_found(int index, const std::string& config_dir);

// The console's fonts made while the program runs, by name: each kept, as
// what was drawn in it may still hold its glyph numbers; the fallback read
// once, when the first font is made.
class ConsoleFonts {
  public:
    // GENERAL "font_fallback" and the configuration file's folder; GENERAL
    // "font" and "font_bold": the bold variant of the font that font_value
    // names ("none": no bold variant for any font). Without one, a shipped
    // size takes its own bold variant.
    void configure(const std::string& fallback_value, const std::string& config_dir,
                   const std::string& font_value = "", const std::string& bold_value = "");
    const std::string& config_dir() const { return config_dir_; }
    // The font a value names, made once; null with the message in *error
    // when it cannot be (a fallback or a bold variant that cannot be read or
    // has another cell is reported once, on standard error, and left out).
    std::shared_ptr<LoadedFont> font(const std::string& value, std::string* error);
    void clear();

  private:
    // The bold variant's value for the font a value names, "" for none.
    std::string bold_value_for(const std::string& value) const;

    std::string fallback_value_, config_dir_, font_value_, bold_value_;
    bool fallback_read_ = false;
    std::unique_ptr<FontFile> fallback_;
    std::map<std::string, std::shared_ptr<LoadedFont>> made_;
};

// The fonts made for the console, the fallback's and the configuration's
// folder with them: configured as the file is read (read_console_font),
// stepped through at run time.
ConsoleFonts& console_fonts();
