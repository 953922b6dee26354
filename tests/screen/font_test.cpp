// Fonts as values: the two built-in ones, glyphs found by code point, and a
// font of a wider cell laid out the same way.
#include "screen/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/terminal.h"

namespace {

std::vector<int> rows(const unsigned char* glyph, size_t bytes) {
    return std::vector<int>(glyph, glyph + bytes);
}

TEST(BuiltinFonts, CellsNamesAndTheTermSizeThatPicksThem) {
    const struct {
        const BitmapFont& font;
        const char* name;
        int width, height;
        const unsigned char* table;
        std::vector<int> letter_a;
    } fonts[] = {
        {builtin_font_6x10,
         "6x10",
         6,
         10,
         font_6x10,
         {0x00, 0x20, 0x50, 0x88, 0x88, 0xf8, 0x88, 0x88, 0x00, 0x00}},
        {builtin_font_4x6, "4x6", 4, 6, font_4x6, {0x40, 0xa0, 0xe0, 0xa0, 0xa0, 0x00}},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        EXPECT_STREQ(f.font.name, f.name);
        EXPECT_EQ(f.font.width, f.width);
        EXPECT_EQ(f.font.height, f.height);
        EXPECT_EQ(f.font.row_bytes(), 1);
        EXPECT_EQ(f.font.glyph_bytes(), static_cast<size_t>(f.height));
        EXPECT_EQ(f.font.byte_glyph(0), f.table);
        EXPECT_EQ(rows(f.font.byte_glyph('A'), f.font.glyph_bytes()), f.letter_a);
        int a = f.font.find('A');
        ASSERT_GE(a, 0);
        EXPECT_EQ(rows(f.font.glyph_rows(a), f.font.glyph_bytes()), f.letter_a);
    }
    EXPECT_EQ(&builtin_font(1), &builtin_font_6x10);
    EXPECT_EQ(&builtin_font(2), &builtin_font_4x6);
    EXPECT_EQ(&builtin_font(0), &builtin_font_6x10) << "anything but 2 is the 6x10 font";
    EXPECT_EQ(&builtin_font(3), &builtin_font_6x10);
}

TEST(BuiltinFonts, PresentAndAbsentCodePoints) {
    const struct {
        const char* what;
        uint32_t code_point;
        bool in_6x10, in_4x6;
    } cases[] = {
        {"space", 0x20, true, true},
        {"tilde", 0x7e, true, true},
        {"a control character", 0x01, false, false},
        {"DEL", 0x7f, false, false},
        {"y with diaeresis", 0xff, true, true},
        {"euro sign", 0x20ac, true, true},
        {"Braille, which the small font lacks", 0x283f, true, false},
        {"Thai, which both lack", 0x0e01, false, false},
        {"a wide character", 0x4e2d, false, false},
        {"the last of 16 bits", 0xffff, false, false},
        {"beyond 16 bits", 0x1f600, false, false},
        {"beyond 16 bits, its low half a letter", 0x10041, false, false},
        {"past Unicode", 0xffffffffu, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(builtin_font_6x10.find(c.code_point) >= 0, c.in_6x10);
        EXPECT_EQ(builtin_font_4x6.find(c.code_point) >= 0, c.in_4x6);
    }
}

// Where the byte tables keep Latin-1: the 4x6 one 33 places lower. Its glyph
// there is the one the font holds for the code point.
TEST(BuiltinFonts, LatinOneInTheByteTables) {
    EXPECT_EQ(builtin_font_6x10.latin1_glyph(0xe9), 0xe9);
    EXPECT_EQ(builtin_font_4x6.latin1_glyph(0xa1), 128);
    EXPECT_EQ(builtin_font_4x6.latin1_glyph(0xff), 222);
    EXPECT_EQ(builtin_font_6x10.latin1_glyph(0xa0), 0xa0) << "the table's own blank";
    EXPECT_EQ(builtin_font_4x6.latin1_glyph(0xa0), ' ');
    for (const BitmapFont* font : {&builtin_font_6x10, &builtin_font_4x6}) {
        SCOPED_TRACE(font->name);
        for (uint32_t cp = 0xa1; cp <= 0xff; ++cp) {
            int glyph = font->latin1_glyph(cp);
            ASSERT_EQ(font->latin1_code_point(glyph), cp);
            ASSERT_GE(font->find(cp), 0);
            EXPECT_EQ(rows(font->byte_glyph(static_cast<unsigned char>(glyph)), font->height),
                      rows(font->glyph_rows(font->find(cp)), font->height))
                << "U+" << std::hex << cp;
        }
    }
    // The blanks and, in the small font, the repeats and the block after Latin-1.
    EXPECT_EQ(builtin_font_6x10.latin1_code_point(127), ' ');
    EXPECT_EQ(builtin_font_6x10.latin1_code_point(159), ' ');
    EXPECT_EQ(builtin_font_6x10.latin1_code_point(160), 0xa0u);
    EXPECT_EQ(builtin_font_4x6.latin1_code_point(127), ' ');
    EXPECT_EQ(builtin_font_4x6.latin1_code_point(223), ' ');
    EXPECT_EQ(builtin_font_4x6.latin1_code_point(255), ' ');
}

TEST(BuiltinFonts, NextFontWrapsAround) {
    EXPECT_EQ(&next_builtin_font(builtin_font_6x10), &builtin_font_4x6);
    EXPECT_EQ(&next_builtin_font(builtin_font_4x6), &builtin_font_6x10);
    BitmapFont copy = builtin_font_4x6;
    EXPECT_EQ(&next_builtin_font(copy), &builtin_font_6x10) << "a copy is the same font";
    BitmapFont other = builtin_font_4x6;
    other.name = "4x6 bold";
    EXPECT_EQ(&next_builtin_font(other), &builtin_font_6x10) << "not built in: the first";
}

TEST(FontValues, EqualWhenCellTablesAndNameAre) {
    BitmapFont copy = builtin_font_6x10;
    std::string name = "6x10"; // the same name held elsewhere
    copy.name = name.c_str();
    EXPECT_TRUE(copy == builtin_font_6x10);
    EXPECT_FALSE(builtin_font_6x10 == builtin_font_4x6);
    const struct {
        const char* what;
        void (*change)(BitmapFont&);
    } changes[] = {
        {"name", [](BitmapFont& f) { f.name = "other"; }},
        {"no name", [](BitmapFont& f) { f.name = nullptr; }},
        {"width", [](BitmapFont& f) { f.width = 5; }},
        {"height", [](BitmapFont& f) { f.height = 9; }},
        {"byte table", [](BitmapFont& f) { f.byte_glyphs = nullptr; }},
        {"Latin-1 place", [](BitmapFont& f) { f.latin1_shift = 33; }},
        {"code points", [](BitmapFont& f) { ++f.code_points; }},
        {"glyphs", [](BitmapFont& f) { ++f.glyphs; }},
        {"count", [](BitmapFont& f) { --f.count; }},
    };
    for (const auto& c : changes) {
        BitmapFont changed = builtin_font_6x10;
        c.change(changed);
        EXPECT_TRUE(changed != builtin_font_6x10) << c.what;
    }
    EXPECT_TRUE(BitmapFont{} == BitmapFont{});
    EXPECT_TRUE(BitmapFont{} != builtin_font_6x10);
}

// A 12x24 cell takes two bytes a row: each glyph's rows where its number says,
// and no glyph for code points between or after those it has.
TEST(FontValues, AWideCellTakesTwoBytesARow) {
    const uint32_t code_points[] = {0x41, 0x2500, 0x1f600};
    std::vector<unsigned char> glyphs(3 * 2 * 24);
    for (size_t i = 0; i < glyphs.size(); ++i)
        glyphs[i] = static_cast<unsigned char>(i / 48 + 1);
    const BitmapFont font = {"test 12x24", 12, 24, nullptr, 0, code_points, glyphs.data(), 3};
    EXPECT_EQ(font.row_bytes(), 2);
    EXPECT_EQ(font.glyph_bytes(), 48u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(font.find(code_points[i]), i);
        EXPECT_EQ(rows(font.glyph_rows(i), 48), std::vector<int>(48, i + 1));
    }
    for (uint32_t absent : {0x00u, 0x40u, 0x42u, 0x24ffu, 0x2501u, 0x1f5ffu, 0x1f601u})
        EXPECT_EQ(font.find(absent), -1) << std::hex << absent;
    EXPECT_EQ(BitmapFont{}.find('A'), -1) << "a font without glyphs has none";
    BitmapFont widest = font;
    widest.width = max_font_width;
    widest.height = max_font_height;
    EXPECT_EQ(widest.glyph_bytes(), 4u * 64u);
}

// The text screen takes the font it is given: its grid, its table, and a
// count of changes that stays when the same font is given again.
TEST(TerminalFont, TheGridFollowsTheFontGiven) {
    BitmapFont small = builtin_font_4x6; // a copy is the same font
    set_terminal_font(builtin_font_6x10, true);
    unsigned changes = terminal_font_changes;
    set_terminal_font(builtin_font_6x10, false);
    EXPECT_EQ(terminal_font_changes, changes) << "the same font";
    EXPECT_EQ(term_rows, 24);
    set_terminal_font(small, true);
    EXPECT_EQ(terminal_font_changes, changes + 1);
    EXPECT_TRUE(terminal_font() == builtin_font_4x6);
    EXPECT_EQ(font_table, font_4x6);
    EXPECT_EQ(cell_width, 4);
    EXPECT_EQ(cell_height, 6);
    EXPECT_EQ(term_cols, 80);
    EXPECT_EQ(term_rows, 35);
    set_geometry(1, true);
    EXPECT_TRUE(terminal_font() == builtin_font_6x10);
    EXPECT_EQ(terminal_font_changes, changes + 2);
}

} // namespace
