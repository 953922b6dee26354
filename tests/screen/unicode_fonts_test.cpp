// The glyphs of the fonts' ISO 10646 forms, found by code point.
#include "screen/unicode_fonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> rows_of(const UnicodeFont& font, uint32_t code_point) {
    int glyph = unicode_glyph(font, code_point);
    if (glyph < 0)
        return {};
    const unsigned char* rows = unicode_glyph_rows(font, glyph);
    return std::vector<int>(rows, rows + font.height);
}

struct Known {
    const char* what;
    uint32_t code_point;
    std::vector<int> rows_6x10; // empty: the font lacks it
    std::vector<int> rows_4x6;
};

// Rows as the fonts' BDF forms give them (every one of these fills its cell).
const Known known[] = {
    {"first glyph, space", 0x20, std::vector<int>(10, 0), std::vector<int>(6, 0)},
    {"A",
     'A',
     {0x00, 0x20, 0x50, 0x88, 0x88, 0xf8, 0x88, 0x88, 0x00, 0x00},
     {0x40, 0xa0, 0xe0, 0xa0, 0xa0, 0x00}},
    {"Cyrillic Zhe",
     0x416,
     {0x00, 0xa8, 0xa8, 0xa8, 0x70, 0xa8, 0xa8, 0xa8, 0x00, 0x00},
     {0xa0, 0xe0, 0x40, 0xe0, 0xa0, 0x00}},
    {"Cyrillic ya",
     0x44f,
     {0x00, 0x00, 0x00, 0x78, 0x88, 0x78, 0x88, 0x88, 0x00, 0x00},
     {0x00, 0x60, 0xa0, 0x60, 0xa0, 0x00}},
    {"Greek alpha",
     0x3b1,
     {0x00, 0x00, 0x00, 0x70, 0x88, 0x88, 0x98, 0x68, 0x00, 0x00},
     {0x00, 0x50, 0xa0, 0xa0, 0x50, 0x00}},
    {"euro sign",
     0x20ac,
     {0x00, 0x30, 0x48, 0xe0, 0x40, 0xe0, 0x48, 0x30, 0x00, 0x00},
     {0x20, 0x40, 0xe0, 0x40, 0x20, 0x00}},
    {"right arrow",
     0x2192,
     {0x00, 0x00, 0x00, 0x10, 0x08, 0xfc, 0x08, 0x10, 0x00, 0x00},
     {0x00, 0x20, 0xf0, 0x20, 0x00, 0x00}},
    {"double horizontal",
     0x2550,
     {0x00, 0x00, 0x00, 0x00, 0xfc, 0x00, 0xfc, 0x00, 0x00, 0x00},
     {0x00, 0x00, 0xf0, 0x00, 0xf0, 0x00}},
    {"medium shade",
     0x2592,
     {0xa8, 0x54, 0xa8, 0x54, 0xa8, 0x54, 0xa8, 0x54, 0xa8, 0x54},
     {0xa0, 0x50, 0xa0, 0x50, 0xa0, 0x50}},
    {"Braille dots 1-6", 0x283f, {0x00, 0x50, 0x00, 0x50, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00}, {}},
    {"last glyph, the replacement character",
     0xfffd,
     {0x00, 0x70, 0xd8, 0xa8, 0xe8, 0xd8, 0xf8, 0xd8, 0x70, 0x00},
     {0xf0, 0x90, 0xd0, 0xf0, 0xd0, 0xf0}},
    {"wide CJK ideograph", 0x4e2d, {}, {}},
    {"beyond 16 bits, the same low bits as a known glyph", 0x10416, {}, {}},
    {"the fonts' default glyph is no character", 0, {}, {}},
    {"a C1 control", 0x85, {}, {}},
};

TEST(UnicodeFonts, KnownGlyphsInBothFonts) {
    for (const Known& k : known) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(rows_of(unicode_font_6x10, k.code_point), k.rows_6x10);
        EXPECT_EQ(rows_of(unicode_font_4x6, k.code_point), k.rows_4x6);
    }
}

// The search finds every glyph at its own place and nothing in the gaps between.
TEST(UnicodeFonts, EveryCodePointFindsItsOwnGlyph) {
    for (const UnicodeFont* font : {&unicode_font_6x10, &unicode_font_4x6}) {
        SCOPED_TRACE(font->height);
        uint32_t next = 0;
        for (int i = 0; i < font->count; ++i) {
            uint32_t cp = font->code_points[i];
            ASSERT_GE(cp, next) << "not ascending at " << i;
            for (uint32_t gap = next; gap < cp; ++gap)
                ASSERT_EQ(unicode_glyph(*font, gap), -1) << "U+" << std::hex << gap;
            ASSERT_EQ(unicode_glyph(*font, cp), i);
            next = cp + 1;
        }
        EXPECT_EQ(unicode_glyph(*font, 0xffff), -1);
    }
    // The repertoire the fonts' ISO 10646 forms hold, less their default glyph.
    EXPECT_EQ(unicode_font_6x10.count, 1596);
    EXPECT_EQ(unicode_font_4x6.count, 918);
}

} // namespace
