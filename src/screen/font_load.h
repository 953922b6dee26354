// A font read from a file made a BitmapFont: its byte table built from its
// code points, and a fallback's glyphs for the code points it lacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/font.h"
#include "screen/font_file.h"

// The code points of the byte table's glyphs 1-31: the special graphics.
extern const uint32_t special_graphics_code_points[31];

// The most code points a font made here holds: with the byte table and the
// glyphs made at run time, every glyph number stays within 15 bits.
const int loaded_font_max_glyphs = 32000;
// The most a font with a bold variant holds: its glyph numbers, those made at
// run time with them, stay under bold_glyph_offset.
const int loaded_font_max_bold_glyphs = 15600;

// A font and the tables its BitmapFont points at: not copied, so that the
// value it hands out stays good while it lives.
class LoadedFont {
  public:
    LoadedFont() = default;
    LoadedFont(const LoadedFont&) = delete;
    LoadedFont& operator=(const LoadedFont&) = delete;

    // Made from a file's font and, for the code points it lacks, from the
    // glyphs of fallback (may be null) whose cell fits in its own, centred in
    // the cell. A glyph twice its font's cell wide is two glyphs, centred in
    // two cells (the code point listed twice). Returns "" or what
    // keeps the font from being used (the file named as path gives it).
    std::string build(const std::string& path, const FontFile& file, const FontFile* fallback);
    // Another font blown up n x n times, each pixel an n x n block: its byte
    // table and its code points' glyphs. Returns "" or why it cannot be (the
    // cell too large).
    std::string build_scaled(const BitmapFont& font, int n);
    // After build: the bold variant's glyphs from a file whose cell is the
    // font's, for the code points of the font that it has (the regular glyph
    // for the others, and for the glyphs two cells wide). Returns "" or why
    // it cannot be (path names the file); the font is then left as it was.
    std::string add_bold(const std::string& path, const FontFile& bold);
    // Whether build succeeded; font() is then the font made.
    bool ready() const { return ready_; }
    const BitmapFont& font() const { return font_; }

  private:
    bool ready_ = false;
    std::string name_;
    std::vector<unsigned char> byte_glyphs_;
    std::vector<uint32_t> code_points_;
    std::vector<unsigned char> glyphs_;
    std::vector<unsigned char> bold_byte_glyphs_, bold_glyphs_;
    BitmapFont font_{};
};
