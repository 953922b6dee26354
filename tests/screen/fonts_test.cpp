// Checks on the two built-in glyph tables.
#include "screen/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Font {
    const char* name;
    const unsigned char* table;
    int width;
    int height;
};

const Font fonts[] = {{"6x10", font_6x10, 6, 10}, {"4x6", font_4x6, 4, 6}};
const Font& font_6 = fonts[0];
const Font& font_4 = fonts[1];

std::vector<int> glyph(const Font& f, int ch) {
    return std::vector<int>(f.table + ch * f.height, f.table + (ch + 1) * f.height);
}

bool ink(const Font& f, int ch, int x, int y) {
    return (f.table[ch * f.height + y] >> (7 - x)) & 1;
}

bool blank(const Font& f, int ch) {
    for (int y = 0; y < f.height; ++y) {
        if (f.table[ch * f.height + y] != 0) {
            return false;
        }
    }
    return true;
}

TEST(FontTables, LetterAHasTheKnownRows) {
    EXPECT_EQ(glyph(font_6, 'A'),
              (std::vector<int>{0x00, 0x20, 0x50, 0x88, 0x88, 0xf8, 0x88, 0x88, 0x00, 0x00}));
    EXPECT_EQ(glyph(font_4, 'A'), (std::vector<int>{0x40, 0xa0, 0xe0, 0xa0, 0xa0, 0x00}));
}

TEST(FontTables, GlyphZeroIsAHollowBox) {
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.name);
        int x0 = f.width, x1 = -1, y0 = f.height, y1 = -1;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                if (ink(f, 0, x, y)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        ASSERT_GE(x1 - x0, 2);
        ASSERT_GE(y1 - y0, 2);
        EXPECT_TRUE(ink(f, 0, x0, y0) && ink(f, 0, x1, y0) && ink(f, 0, x0, y1) &&
                    ink(f, 0, x1, y1));
        for (int y = y0 + 1; y < y1; ++y) {
            for (int x = x0 + 1; x < x1; ++x) {
                EXPECT_FALSE(ink(f, 0, x, y)) << "inside at " << x << "," << y;
            }
        }
    }
}

TEST(FontTables, BlankAndInkedGlyphs) {
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(blank(f, ' '));
        EXPECT_TRUE(blank(f, 127));
        for (int ch = 1; ch < 127; ++ch) {
            if (ch != ' ') {
                EXPECT_FALSE(blank(f, ch)) << "glyph " << ch;
            }
        }
    }
    for (int ch = 127; ch <= 160; ++ch) {
        EXPECT_TRUE(blank(font_6, ch)) << "6x10 glyph " << ch;
    }
    for (int ch = 161; ch < 256; ++ch) {
        EXPECT_FALSE(blank(font_6, ch)) << "6x10 glyph " << ch;
    }
    for (int ch = 128; ch < 256; ++ch) {
        EXPECT_FALSE(blank(font_4, ch)) << "4x6 glyph " << ch;
    }
}

// Nothing may sit in the bits right of the drawn columns, apart from the
// middle scan line, which fills its whole byte.
TEST(FontTables, InkStaysInTheDrawnColumns) {
    for (int ch = 0; ch < 256; ++ch) {
        for (int y = 0; y < 10; ++y) {
            if (ch != 18 || y != 5) {
                EXPECT_EQ(font_6x10[ch * 10 + y] & 0x03, 0) << "6x10 glyph " << ch << " row " << y;
            }
        }
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(font_4x6[ch * 6 + y] & 0x0f, 0) << "4x6 glyph " << ch << " row " << y;
        }
    }
}

TEST(FontTables, ScanLinesSitOnTheirRows) {
    const struct {
        int ch;
        int row;
        int byte;
    } cases[] = {{16, 0, 0xfc}, {17, 2, 0xfc}, {18, 5, 0xff}, {19, 7, 0xfc}, {20, 9, 0xfc}};
    for (const auto& c : cases) {
        std::vector<int> expected(10, 0);
        expected[c.row] = c.byte;
        EXPECT_EQ(glyph(font_6, c.ch), expected) << "glyph " << c.ch;
    }
}

// Each arm of a box-drawing glyph runs along the same column and row as the
// vertical line (25) and the middle scan line (18), up to the cell edge, so
// neighbouring cells join; a missing arm leaves its edge empty.
TEST(FontTables, LineDrawingGlyphsReachTheCellEdges) {
    const struct {
        int ch;
        const char* arms;
    } cases[] = {{11, "ul"},  {12, "dl"},  {13, "dr"},  {14, "ur"},  {15, "udlr"},
                 {21, "udr"}, {22, "udl"}, {23, "ulr"}, {24, "dlr"}, {25, "ud"}};
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.name);
        int column = -1;
        for (int x = 0; x < f.width; ++x) {
            if (ink(f, 25, x, 0)) {
                column = x;
            }
        }
        int row = -1;
        for (int y = 0; y < f.height; ++y) {
            if (ink(f, 18, 0, y)) {
                row = y;
            }
        }
        ASSERT_GE(column, 0);
        ASSERT_GE(row, 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.ch);
            const std::string arms = c.arms;
            const bool up = arms.find('u') != std::string::npos;
            const bool down = arms.find('d') != std::string::npos;
            const bool left = arms.find('l') != std::string::npos;
            const bool right = arms.find('r') != std::string::npos;
            EXPECT_EQ(ink(f, c.ch, column, 0), up);
            EXPECT_EQ(ink(f, c.ch, column, f.height - 1), down);
            EXPECT_EQ(ink(f, c.ch, 0, row), left);
            EXPECT_EQ(ink(f, c.ch, f.width - 1, row), right);
            for (int y = 0; y < f.height; ++y) {
                if ((up && y <= row) || (down && y >= row)) {
                    EXPECT_TRUE(ink(f, c.ch, column, y)) << "row " << y;
                }
            }
            for (int x = 0; x < f.width; ++x) {
                if ((left && x <= column) || (right && x >= column)) {
                    EXPECT_TRUE(ink(f, c.ch, x, row)) << "column " << x;
                }
            }
        }
    }
}

TEST(FontTables, LatinOneSitsAtItsCodeIn6x10AndShiftedIn4x6) {
    // Inverted exclamation mark (0xa1) and y with diaeresis (0xff).
    EXPECT_EQ(glyph(font_6, 0xa1),
              (std::vector<int>{0x00, 0x20, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00}));
    EXPECT_EQ(glyph(font_4, 0xa1 - 33), (std::vector<int>{0x40, 0x00, 0x40, 0x40, 0x40, 0x00}));
    EXPECT_EQ(glyph(font_4, 0xff - 33), (std::vector<int>{0xa0, 0x00, 0xa0, 0xe0, 0x20, 0xc0}));
    for (int ch = 223; ch <= 254; ++ch) {
        EXPECT_EQ(glyph(font_4, ch), glyph(font_4, 222)) << "glyph " << ch;
    }
}

TEST(FontTables, Glyph255Of4x6IsSolid) {
    EXPECT_EQ(glyph(font_4, 255), std::vector<int>(6, 0xf0));
}

} // namespace
