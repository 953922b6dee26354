// Every glyph of the ISO 10646 forms of the two built-in fonts, by code point.
#pragma once

#include <cstddef>
#include <cstdint>

struct UnicodeFont {
    const unsigned short* code_points; // ascending
    const unsigned char* glyphs;       // height bytes a glyph, in the order of code_points
    int count;
    int height;
};

extern const UnicodeFont unicode_font_6x10;
extern const UnicodeFont unicode_font_4x6;

// The glyph's number in the font, or -1 when the font lacks the code point.
int unicode_glyph(const UnicodeFont& font, uint32_t code_point);

inline const unsigned char* unicode_glyph_rows(const UnicodeFont& font, int glyph) {
    return font.glyphs + static_cast<size_t>(glyph) * font.height;
}
