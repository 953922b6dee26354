// A bitmap font: its cell, its glyphs by code point and, for the built-in
// fonts, the 256 glyphs the built-in mode draws by byte value.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest cell a font may have, in pixels.
const int max_font_width = 32;
const int max_font_height = 64;

// A font is a value: it points at glyph storage that outlives it (the
// built-in tables, or a loaded font's), so it is copied and compared freely.
// A glyph is height rows of row_bytes() bytes each, the top row first; bit 7
// of a row's first byte is its leftmost pixel, bits past the width are unused.
struct BitmapFont {
    const char* name;
    int width;  // of the cell, 1 to max_font_width
    int height; // 1 to max_font_height
    // The 256 glyphs by byte value, nullptr when the font has no such table;
    // it keeps ASCII at its own codes and Latin-1 from U+00A1 on latin1_shift
    // places below its code point.
    const unsigned char* byte_glyphs;
    int latin1_shift;
    // Its glyphs by code point: count code points in ascending order, their
    // glyphs in the same order. A code point listed twice (fonts read from
    // files) is a glyph two cells wide: its left half, then its right.
    const uint32_t* code_points;
    const unsigned char* glyphs;
    int count;
    // The bold variant's glyphs, in the same order as byte_glyphs and glyphs
    // (the regular glyph where the variant lacks one); the byte table's
    // nullptr for a font drawn in one weight.
    const unsigned char* bold_byte_glyphs = nullptr;
    const unsigned char* bold_glyphs = nullptr;

    bool has_bold() const { return bold_byte_glyphs != nullptr; }
    int row_bytes() const { return (width + 7) / 8; }
    size_t glyph_bytes() const { return static_cast<size_t>(row_bytes()) * height; }
    const unsigned char* byte_glyph(unsigned char byte) const {
        return byte_glyphs + byte * glyph_bytes();
    }
    // The number of the code point's glyph, -1 when the font lacks it (for a
    // fallback font to be asked).
    int find(uint32_t code_point) const;
    const unsigned char* glyph_rows(int glyph) const {
        return glyphs + static_cast<size_t>(glyph) * glyph_bytes();
    }
    // The byte table's glyph for a code point from U+00A0 to U+00FF.
    int latin1_glyph(uint32_t code_point) const;
    // The code point a glyph of the byte table from 127 on stands for: its
    // Latin-1 character, or a space for the blanks and the rest.
    uint32_t latin1_code_point(int glyph) const;
};

// A font with a bold variant numbers a bold glyph this far past its regular
// one, so that a cell's glyph number says both (a font with a bold variant
// holds fewer code points, loaded_font_max_bold_glyphs).
const int bold_glyph_offset = 0x4000;

// The same font: the same cell, tables and name.
bool operator==(const BitmapFont& a, const BitmapFont& b);
inline bool operator!=(const BitmapFont& a, const BitmapFont& b) {
    return !(a == b);
}

// The built-in fonts: font_6x10 and font_4x6 with their ISO 10646 forms.
extern const BitmapFont builtin_font_6x10;
extern const BitmapFont builtin_font_4x6;
// The built-in font a term_size setting names: 4x6 for 2, else 6x10.
const BitmapFont& builtin_font(int term_size);
// The built-in font after this one, the first after the last; the first for
// a font that is not built in.
const BitmapFont& next_builtin_font(const BitmapFont& font);
