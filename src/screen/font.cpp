// The two built-in fonts as values, and glyphs looked up by code point.
#include "screen/font.h"

#include <algorithm>
#include <cstring>

#include "screen/terminal.h"
#include "screen/unicode_fonts.inc"

template <size_t N> static constexpr int count_of(const uint32_t (&)[N]) {
    return static_cast<int>(N);
}

const BitmapFont builtin_font_6x10 = {"6x10",
                                      6,
                                      10,
                                      font_6x10,
                                      0,
                                      unicode_6x10_code_points,
                                      unicode_6x10_glyphs,
                                      count_of(unicode_6x10_code_points)};
// The small font keeps Latin-1 from U+00A1 on 33 places lower.
const BitmapFont builtin_font_4x6 = {"4x6",
                                     4,
                                     6,
                                     font_4x6,
                                     33,
                                     unicode_4x6_code_points,
                                     unicode_4x6_glyphs,
                                     count_of(unicode_4x6_code_points)};

static const BitmapFont* const builtin_fonts[] = {&builtin_font_6x10, &builtin_font_4x6};

const BitmapFont& builtin_font(int term_size) {
    return term_size == 2 ? builtin_font_4x6 : builtin_font_6x10;
}

const BitmapFont& next_builtin_font(const BitmapFont& font) {
    const size_t count = sizeof builtin_fonts / sizeof builtin_fonts[0];
    for (size_t i = 0; i < count; ++i)
        if (*builtin_fonts[i] == font)
            return *builtin_fonts[(i + 1) % count];
    return *builtin_fonts[0];
}

int BitmapFont::find(uint32_t code_point) const {
    const uint32_t* end = code_points + count;
    const uint32_t* at = std::lower_bound(code_points, end, code_point);
    if (at == end || *at != code_point)
        return -1;
    return static_cast<int>(at - code_points);
}

int BitmapFont::latin1_glyph(uint32_t code_point) const {
    // A no-break space is the table's own blank at 160 where Latin-1 is at
    // its own codes, else the space.
    if (code_point == 0xA0)
        return latin1_shift == 0 ? 0xA0 : ' ';
    return static_cast<int>(code_point) - latin1_shift;
}

uint32_t BitmapFont::latin1_code_point(int glyph) const {
    if (glyph >= 0xA1 - latin1_shift && glyph <= 0xFF - latin1_shift)
        return static_cast<uint32_t>(glyph + latin1_shift);
    if (latin1_shift == 0 && glyph == 0xA0)
        return 0xA0;
    return ' ';
}

bool operator==(const BitmapFont& a, const BitmapFont& b) {
    return a.glyphs == b.glyphs && a.byte_glyphs == b.byte_glyphs && a.width == b.width &&
           a.height == b.height && a.code_points == b.code_points && a.count == b.count &&
           a.latin1_shift == b.latin1_shift && a.bold_byte_glyphs == b.bold_byte_glyphs &&
           a.bold_glyphs == b.bold_glyphs &&
           (a.name == b.name ||
            (a.name != nullptr && b.name != nullptr && !strcmp(a.name, b.name)));
}
