// The ISO 10646 forms of the two built-in fonts: their glyphs by code point,
// as the fonts themselves hold them.
#pragma once

#include <cstdint>

#include "screen/font.h"

using UnicodeFont = BitmapFont;

inline const UnicodeFont& unicode_font_6x10 = builtin_font_6x10;
inline const UnicodeFont& unicode_font_4x6 = builtin_font_4x6;

// The glyph's number in the font, or -1 when the font lacks the code point.
inline int unicode_glyph(const UnicodeFont& font, uint32_t code_point) {
    return font.find(code_point);
}

inline const unsigned char* unicode_glyph_rows(const UnicodeFont& font, int glyph) {
    return font.glyph_rows(glyph);
}
