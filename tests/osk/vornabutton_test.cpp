// Keys and the drawing of button labels onto the screen.
#include "osk/vornabutton.h"
#include "osk/vornakey.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "screen/terminal.h"
#include "test_support.h"

namespace {

// Must differ from the colours the tests draw with, as a pixel painted in this value would pass
// for unpainted.
const Uint16 untouched = 0x1234;

// The 6x10 cell at (row, col) of a surface: '#' for ink, '.' for paper, '?' else.
std::string cell(SDL_Surface* surface, int row, int col, Uint16 ink, Uint16 paper) {
    // Cell (21, 1) starts at x 6, y 210. Rows are joined by newlines with none at the end, so the
    // text can be compared directly with glyph_picture.
    std::string out;
    for (int y = 0; y < 10; ++y) {
        if (y)
            out += '\n';
        for (int x = 0; x < 6; ++x) {
            Uint16 p = pixel_at(surface, col * 6 + x, row * 10 + y);
            out += p == ink ? '#' : p == paper ? '.' : '?';
        }
    }
    return out;
}

// The same picture taken from the glyph table.
std::string glyph_picture(unsigned char ch) {
    // The table holds ten bytes per character, one for each pixel row, with the leftmost pixel in
    // bit 7. 'A' is 65, so its rows are bytes 650 to 659, and x 5 reads bit 2.
    std::string out;
    for (int y = 0; y < 10; ++y) {
        if (y)
            out += '\n';
        for (int x = 0; x < 6; ++x)
            out += (font_6x10[ch * 10 + y] >> (7 - x)) & 1 ? '#' : '.';
    }
    return out;
}

const std::string solid = "######\n######\n######\n######\n######\n"
                          "######\n######\n######\n######\n######";

class ButtonDrawing : public ::testing::Test {
  protected:
    // The fill follows the display setup, so each test starts from a screen in one known colour.
    void SetUp() override {
        setup_display();
        SDL_FillRect(screen_surface, nullptr, untouched);
    }
    void TearDown() override { teardown_display(); }

    // Counts the screen pixels that no longer hold the fill colour.
    int changed_pixels() {
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                n += pixel_at(screen_surface, x, y) != untouched;
        return n;
    }
};

TEST_F(ButtonDrawing, PlainLabelFillsOneCellPerByte) {
    VornaKey key("a", "AA");
    VornaButton button(screen_surface, 21, 0, &key, 0x001F, 0xF800);
    EXPECT_EQ(changed_pixels(), 0) << "the constructor draws nothing";
    // Recording starts after construction, so the list holds the pushes of this one Draw.
    record_pushes(true);
    button.Draw(false);
    EXPECT_EQ(cell(screen_surface, 21, 0, 0xF800, 0x001F), letter_a_6x10);
    EXPECT_EQ(cell(screen_surface, 21, 1, 0xF800, 0x001F), letter_a_6x10);
    // Two cells of 6 by 10 pixels. Paper counts as well as ink, so a glyph has to paint its whole
    // cell.
    EXPECT_EQ(changed_pixels(), 2 * 60);
    std::vector<Push> each_cell = {{screen_surface, 0, 210, 6, 10},
                                   {screen_surface, 6, 210, 6, 10}};
    EXPECT_EQ(pushes(), each_cell) << "every glyph pushes its own cell";
}

// Selecting swaps ink and paper. UnSelect and Select repaint at once, and the total of 60 shows
// that the repeated drawing stays inside one cell.
TEST_F(ButtonDrawing, SelectedDrawsReversed) {
    VornaKey key("a", "A");
    VornaButton button(screen_surface, 22, 10, &key, 0x001F, 0xF800);
    button.Draw(true);
    EXPECT_EQ(cell(screen_surface, 22, 10, 0x001F, 0xF800), letter_a_6x10);
    button.UnSelect();
    EXPECT_EQ(cell(screen_surface, 22, 10, 0xF800, 0x001F), letter_a_6x10);
    button.Select();
    EXPECT_EQ(cell(screen_surface, 22, 10, 0x001F, 0xF800), letter_a_6x10);
    button.UnSelect();
    EXPECT_EQ(cell(screen_surface, 22, 10, 0xF800, 0x001F), letter_a_6x10);
    EXPECT_EQ(changed_pixels(), 60);
}

TEST_F(ButtonDrawing, OnlyLowSixteenBitsOfColoursAreDrawn) {
    // The space gives a cell of pure paper, which shows the background value without any ink.
    VornaKey key("", "A ");
    VornaButton button(screen_surface, 21, 0, &key, 0xFFFFFF, 0x12345678);
    button.Draw(false);
    EXPECT_EQ(cell(screen_surface, 21, 0, 0x5678, 0xFFFF), letter_a_6x10);
    EXPECT_TRUE(rect_is(screen_surface, 6, 210, 6, 10, 0xFFFF));
    // -2 has the low bits 0xFFFE, so a negative colour is cut down in the same way as one that is
    // too large.
    VornaButton negative(screen_surface, 23, 0, &key, -2, 0);
    negative.Draw(false);
    EXPECT_TRUE(rect_is(screen_surface, 6, 230, 6, 10, 0xFFFE));
}

TEST_F(ButtonDrawing, EmptyLabelWritesNothing) {
    // The value "x" is set but the label is empty: drawing follows the label, not the value.
    VornaKey key("x", "");
    VornaButton button(screen_surface, 21, 0, &key, 0xFFFF, 0);
    record_pushes(true);
    button.Draw(false);
    button.Select();
    EXPECT_EQ(changed_pixels(), 0);
    EXPECT_TRUE(pushes().empty());
}

TEST_F(ButtonDrawing, SpaceLabelIsOneSolidCell) {
    VornaKey key("", " ");
    VornaButton indicator(screen_surface, 21, 3, &key, 0, 0x07E0);
    // A space has no ink, so the cell shows the background 0 when unselected and, after the swap,
    // the foreground 0x07E0 when selected.
    indicator.UnSelect();
    EXPECT_TRUE(rect_is(screen_surface, 18, 210, 6, 10, 0));
    indicator.Select();
    EXPECT_TRUE(rect_is(screen_surface, 18, 210, 6, 10, 0x07E0));
    EXPECT_EQ(changed_pixels(), 60);
}

TEST_F(ButtonDrawing, HighBytesDrawTheirOwnGlyphs) {
    const unsigned char high[] = {169, 200, 255};
    // A blank glyph would match any other blank one, so the comparison below needs glyphs that
    // contain ink.
    for (unsigned char ch : high)
        ASSERT_NE(glyph_picture(ch).find('#'), std::string::npos) << int(ch) << " is blank";
    // The length is given because the array has no closing nul. Where char is signed these bytes
    // are negative, so they must be made unsigned before they index the glyph table.
    VornaKey key("", std::string(reinterpret_cast<const char*>(high), 3));
    VornaButton button(screen_surface, 21, 40, &key, 0, 0xFFFF);
    button.Draw(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cell(screen_surface, 21, 40 + i, 0xFFFF, 0), glyph_picture(high[i])) << i;
}

TEST_F(ButtonDrawing, CellsNotWhollyOnTheSurfaceAreSkipped) {
    VornaKey key("", "AB");
    // The second cell would cover x 318-323.
    VornaButton right(screen_surface, 23, 52, &key, 0, 0xFFFF);
    right.Draw(false);
    EXPECT_EQ(cell(screen_surface, 23, 52, 0xFFFF, 0), letter_a_6x10);
    EXPECT_TRUE(rect_is(screen_surface, 318, 230, 2, 10, untouched));
    EXPECT_EQ(changed_pixels(), 60);

    SDL_FillRect(screen_surface, nullptr, untouched);
    // Row 24 starts at y 240, just below the last screen line.
    VornaButton below(screen_surface, 24, 0, &key, 0, 0xFFFF);
    // 'A' falls in column -1 and is skipped, while 'B' lands in column 0 and is still drawn: one
    // cell off the surface must not end the label.
    VornaButton left(screen_surface, 0, -1, &key, 0, 0xFFFF);
    VornaButton above(screen_surface, -1, 0, &key, 0, 0xFFFF);
    // Multiplying these positions by the cell size does not fit in an int, so they must be
    // rejected without a wrapped result landing on the screen.
    VornaButton far(screen_surface, INT_MAX, INT_MAX - 1, &key, 0, 0xFFFF);
    below.Draw(true);
    above.Draw(true);
    far.Draw(true);
    EXPECT_EQ(changed_pixels(), 0);
    left.Draw(false);
    EXPECT_EQ(cell(screen_surface, 0, 0, 0xFFFF, 0), glyph_picture('B'));
    EXPECT_EQ(changed_pixels(), 60);
}

TEST_F(ButtonDrawing, NarrowSurfaceGetsOnlyWholeCells) {
    // The second cell needs x 6 to 11 but the surface ends at x 7, so it is left out whole rather
    // than cut.
    SDL_Surface* small = SDL_CreateRGBSurface(0, 8, 10, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(small, nullptr);
    SDL_FillRect(small, nullptr, untouched);
    VornaKey key("", "AA");
    VornaButton button(small, 0, 0, &key, 0, 0xFFFF);
    button.Draw(false);
    EXPECT_EQ(cell(small, 0, 0, 0xFFFF, 0), letter_a_6x10);
    EXPECT_TRUE(rect_is(small, 6, 0, 2, 10, untouched));
    SDL_FreeSurface(small);
}

// An RLE-accelerated surface has its pixel memory only while locked.
TEST_F(ButtonDrawing, SurfaceWithPixelsOnlyWhileLockedIsDrawn) {
    SDL_Surface* coded = SDL_CreateRGBSurface(0, 12, 10, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(coded, nullptr);
    SDL_FillRect(coded, nullptr, untouched);
    SDL_SetColorKey(coded, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    // The flag is a request; SDL encodes the surface when it is blitted, so this copy is needed to
    // reach the state under test.
    SDL_BlitSurface(coded, nullptr, screen_surface, nullptr);
    if (coded->pixels != nullptr)
        GTEST_SKIP() << "this SDL keeps an RLE surface's pixels while unlocked";

    VornaKey key("", "AA");
    VornaButton button(coded, 0, 0, &key, 0x001F, 0xF800);
    button.Draw(false);
    // Reading needs the lock too, because the pixel pointer is null while the surface is unlocked.
    ASSERT_EQ(SDL_LockSurface(coded), 0);
    EXPECT_EQ(cell(coded, 0, 0, 0xF800, 0x001F), letter_a_6x10);
    EXPECT_EQ(cell(coded, 0, 1, 0xF800, 0x001F), letter_a_6x10);
    SDL_UnlockSurface(coded);
    SDL_FreeSurface(coded);
}

TEST_F(ButtonDrawing, ColourSettersRedrawUnselected) {
    VornaKey key("", "A");
    VornaButton button(screen_surface, 21, 3, &key, 0, 0x07E0);
    button.Select();
    // The setter repaints at once in the unselected colours, although the button was selected just
    // before.
    button.Set_Bg_Color(0x001F);
    EXPECT_EQ(cell(screen_surface, 21, 3, 0x07E0, 0x001F), letter_a_6x10);
    button.Select();
    button.Set_Fg_Color(0xF800);
    EXPECT_EQ(cell(screen_surface, 21, 3, 0xF800, 0x001F), letter_a_6x10);
    // Selecting again uses both new colours in reverse, so neither setter lost the value of the
    // other.
    button.Select();
    EXPECT_EQ(cell(screen_surface, 21, 3, 0x001F, 0xF800), letter_a_6x10);
}

TEST_F(ButtonDrawing, ButtonWithoutKeyDrawsNothing) {
    // A missing key is allowed: drawing does nothing and the three getters give empty strings.
    VornaButton button(screen_surface, 21, 0, nullptr, 0, 0xFFFF);
    button.Select();
    EXPECT_EQ(changed_pixels(), 0);
    EXPECT_EQ(button.Get_Val(), "");
    EXPECT_EQ(button.Get_Shift_Val(), "");
    EXPECT_EQ(button.Get_Ctrl_Val(), "");
}

struct KeyCase {
    VornaKey key;
    const char* fields[6]; // value, label, shift value, shift label, ctrl value, ctrl label
};

TEST(VornaKeyTest, ConstructorsFillTheSixFields) {
    // Missing shift or ctrl fields are taken from the plain value and label. With four arguments
    // shift gets "c" and "d", while ctrl falls back to "a" and "b".
    const KeyCase cases[] = {
        {VornaKey("a"), {"a", "a", "a", "a", "a", "a"}},
        {VornaKey("a", "b"), {"a", "b", "a", "b", "a", "b"}},
        {VornaKey("a", "b", "c", "d"), {"a", "b", "c", "d", "a", "b"}},
        {VornaKey("a", "b", "c", "d", "e", "f"), {"a", "b", "c", "d", "e", "f"}},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(c.key.Get_Val(), c.fields[0]);
        EXPECT_EQ(c.key.Get_Label(), c.fields[1]);
        EXPECT_EQ(c.key.Get_Shift_Val(), c.fields[2]);
        EXPECT_EQ(c.key.Get_Shift_Label(), c.fields[3]);
        EXPECT_EQ(c.key.Get_Ctrl_Val(), c.fields[4]);
        EXPECT_EQ(c.key.Get_Ctrl_Label(), c.fields[5]);
    }
}

TEST(VornaKeyTest, ValuesKeepEveryByte) {
    // The length of 5 keeps the nul and the byte behind it; without it the string would end after
    // three bytes.
    const std::string bytes("\x1b[A\0\xff", 5);
    VornaKey key(bytes, "up", std::string(1, '\0'), "UP", "\x7f", "^?");
    VornaButton button(nullptr, 21, 0, &key, 0, 0);
    EXPECT_EQ(button.Get_Val(), bytes);
    EXPECT_EQ(button.Get_Shift_Val(), std::string(1, '\0'));
    EXPECT_EQ(button.Get_Ctrl_Val(), "\x7f");
    button.Draw(true); // no surface: nothing to draw on
}

// A button given another font is placed on that font's grid and drawn from its table.
TEST_F(ButtonDrawing, AButtonInTheSmallFontUsesItsCells) {
    VornaKey key("a", "AB");
    VornaButton button(screen_surface, builtin_font_4x6, 30, 2, &key, 0x001F, 0xF800);
    record_pushes(true);
    button.Draw(false);
    for (int i = 0; i < 2; ++i) {
        const unsigned char* glyph = &font_4x6[('A' + i) * 6];
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(pixel_at(screen_surface, 8 + i * 4 + x, 180 + y),
                          (glyph[y] >> (7 - x)) & 1 ? 0xF800 : 0x001F)
                    << "glyph " << i << " at " << x << "," << y;
    }
    EXPECT_EQ(changed_pixels(), 2 * 24);
    std::vector<Push> each_cell = {{screen_surface, 8, 180, 4, 6}, {screen_surface, 12, 180, 4, 6}};
    EXPECT_EQ(pushes(), each_cell);
}

} // namespace
