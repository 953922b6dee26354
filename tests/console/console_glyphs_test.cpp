// Code points to the rows the console emulation draws, in both fonts.
#include "console/console_glyphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "screen/terminal.h"
#include "test_support.h"

namespace {

// The rows of the glyph drawn for a code point, as hex.
std::string drawn(uint32_t code_point) {
    return console_glyph_hex(console_glyph(code_point));
}

const char* const box_6x10 = "00a80088008800a80000";
const char* const box_4x6 = "a000a000a000";

struct Case {
    const char* what;
    uint32_t code_point;
    const char* rows_6x10;
    const char* rows_4x6;
};

// Rows of the fonts' ISO 10646 forms, and of the 256-glyph tables for the
// special graphics (the 6x10 horizontal line fills its whole middle byte there).
const Case whole_font[] = {
    {"ASCII", 'a', "00000070087888780000", "0060a0a06000"},
    {"Latin-1", 0xe9, "1020007088f880700000", "2040a0c06000"},
    {"Cyrillic Zhe", 0x416, "00a8a8a870a8a8a80000", "a0e040e0a000"},
    {"Cyrillic ya", 0x44f, "00000078887888880000", "0060a060a000"},
    {"Greek alpha", 0x3b1, "00000070888898680000", "0050a0a05000"},
    {"euro sign", 0x20ac, "003048e040e048300000", "2040e0402000"},
    {"right arrow", 0x2192, "0000001008fc08100000", "0020f0200000"},
    {"double horizontal", 0x2550, "00000000fc00fc000000", "0000f000f000"},
    {"heavy horizontal", 0x2501, "00000000fcfc00000000", "0000f0f00000"},
    {"medium shade", 0x2592, "a854a854a854a854a854", "a050a050a050"},
    {"replacement character", 0xfffd, "0070d8a8e8d8f8d87000", "f090d0f0d0f0"},
    {"Braille, which the small font lacks", 0x283f, "00500050005000000000", box_4x6},
    {"special graphics horizontal line", 0x2500, "0000000000ff00000000", "000000f00000"},
    {"special graphics upper-left corner", 0x250c, "00000000003c20202020", "000000704040"},
    {"the library's form of special graphics y", 0x2a7d, "00186080601800f80000", "2040e000e000"},
    {"a code point the fonts lack", 0xe01, box_6x10, box_4x6},
    {"one they lack among Greek", 0x378, box_6x10, box_4x6},
    {"a wide character", 0x4e2d, box_6x10, box_4x6},
    {"beyond 16 bits", 0x1f600, box_6x10, box_4x6},
};

// With the 256-glyph table alone, what it lacks is the dotted box or a line form.
const Case latin1[] = {
    {"Latin-1", 0xe9, "1020007088f880700000", "2040a0c06000"},
    {"Cyrillic Zhe", 0x416, box_6x10, box_4x6},
    {"euro sign", 0x20ac, box_6x10, box_4x6},
    {"heavy horizontal, as the light line", 0x2501, "0000000000ff00000000", "000000f00000"},
};

void expect_rows(const Case* cases, size_t count, ConsoleRepertoire repertoire) {
    console_set_repertoire(repertoire);
    for (int size : {1, 2}) {
        set_geometry(size, true);
        for (size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            EXPECT_EQ(drawn(c.code_point), size == 1 ? c.rows_6x10 : c.rows_4x6)
                << (size == 1 ? "6x10" : "4x6");
        }
    }
    console_set_repertoire(ConsoleRepertoire::Latin1);
    set_geometry(1, true);
}

TEST(ConsoleGlyphRows, EveryGlyphOfTheFont) {
    expect_rows(whole_font, sizeof whole_font / sizeof whole_font[0], ConsoleRepertoire::WholeFont);
}

TEST(ConsoleGlyphRows, TheLatinOneTableAlone) {
    expect_rows(latin1, sizeof latin1 / sizeof latin1[0], ConsoleRepertoire::Latin1);
}

} // namespace
