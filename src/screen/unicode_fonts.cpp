// The ISO 10646 forms of the two built-in fonts, looked up by code point.
#include "screen/unicode_fonts.h"

#include <algorithm>

#include "screen/unicode_fonts.inc"

const UnicodeFont unicode_font_6x10 = {
    unicode_6x10_code_points, unicode_6x10_glyphs,
    static_cast<int>(sizeof unicode_6x10_code_points / sizeof unicode_6x10_code_points[0]), 10};
const UnicodeFont unicode_font_4x6 = {
    unicode_4x6_code_points, unicode_4x6_glyphs,
    static_cast<int>(sizeof unicode_4x6_code_points / sizeof unicode_4x6_code_points[0]), 6};

int unicode_glyph(const UnicodeFont& font, uint32_t code_point) {
    if (code_point > 0xFFFF)
        return -1;
    const unsigned short* end = font.code_points + font.count;
    const unsigned short* at = std::lower_bound(font.code_points, end, code_point);
    if (at == end || *at != code_point)
        return -1;
    return static_cast<int>(at - font.code_points);
}
