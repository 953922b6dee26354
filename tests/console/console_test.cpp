#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "app.h"
#include "config/config.h"
#include "console/console.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "input/event_queue.h"
#include "input/input.h"
#include "shell/pty.h"
#include "sdl_events.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "ui/text_area.h"
#include "input/touch.h"

namespace {

// RGB565, five bits of red, six of green and five of blue, the form in which console_cell reports
// colours.
const int white = 0xffff, black = 0, red = 0xf800, blue = 0x001f;

// Drops the low bits of each channel: (255, 85, 85) becomes 31, 21 and 10, which is 0xfaaa.
int rgb(int r, int g, int b) {
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

// Starts an unpaced console that holds up to 1000 lines. A test that needs another scrollback
// size, or a clean screen halfway through, calls console_start again; TearDown stops whichever
// console is then running before the display goes.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        pending_output.clear();
        console_start(1000);
    }
    void TearDown() override {
        console_stop();
        pending_output.clear();
        teardown_display();
    }
};

// The characters of a row as their glyph numbers show them ('.' for blank).
std::string row_text(int row, int from = 0, int to = 53) {
    // The default range is the 53 columns of the 6x10 font. A real full stop looks the same as a
    // blank, and a glyph outside printable ASCII shows as '?'.
    std::string out;
    for (int c = from; c < to; ++c) {
        int g = console_cell(row, c).glyph;
        out += g == 32 ? '.' : (g > 32 && g < 127) ? static_cast<char>(g) : '?';
    }
    return out;
}

// A test name from a case's own name.
struct {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        // GoogleTest accepts only letters, digits and underscores in a test name, so other
        // characters become '_'. Two cases of one suite must still differ after that, or their
        // names collide.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    }
} case_name;

// Only as many cells as the text has characters are compared, so a trailing '.' is needed wherever
// the cell after the text must be blank.
struct Expect {
    int row, col;
    const char* text; // from (row, col) on, as row_text shows it
};

// The cursor position is the one after the whole input, counted from 0, while the sequences in the
// input count from 1.
struct Case {
    const char* name;
    std::string input;
    std::vector<Expect> cells;
    int cursor_row, cursor_col;
};

// In "hts and tbc" all tab stops are cleared and one is set at column 4. The first tab stops there
// and x moves the cursor to 5; the second finds no stop and goes to column 52, where the wrap
// after x is deferred, so the cursor stays at 52. In "csr keeps the rows outside" the line feed on
// the region's last row scrolls rows 1 and 2 alone: "low" moves up to row 1 and "top" stays.
const Case cases[] = {
    {"plain text", "ab", {{0, 0, "ab."}}, 0, 2},
    {"cup", "\033[5;10Hx", {{4, 8, ".x."}}, 4, 10},
    {"ri at the top scrolls down", "A\033[1;1H\033M", {{0, 0, "."}, {1, 0, "A"}}, 0, 0},
    {"ind at the bottom scrolls up", "A\033[21;1HZ\n", {{0, 0, "."}, {19, 0, "Z"}}, 20, 1},
    {"csr keeps the rows outside",
     "top\033[2;3r\033[3;1Hlow\n",
     {{0, 0, "top"}, {1, 0, "low"}, {2, 0, "..."}},
     2,
     3},
    {"il with a count", "A\r\nB\033[1;1H\033[2L", {{0, 0, "."}, {2, 0, "A"}, {3, 0, "B"}}, 0, 0},
    {"dl with a count", "A\r\nB\r\nC\033[1;1H\033[2M", {{0, 0, "C"}, {1, 0, "."}}, 0, 0},
    {"ich", "abc\033[1;1H\033[2@", {{0, 0, "..abc"}}, 0, 0},
    {"dch", "abcd\033[1;1H\033[2P", {{0, 0, "cd.."}}, 0, 0},
    {"ech leaves the cursor", "abcd\033[1;1H\033[2X", {{0, 0, "..cd"}}, 0, 0},
    {"el", "abcd\033[1;3H\033[K", {{0, 0, "ab.."}}, 0, 2},
    {"el1", "abcd\033[1;3H\033[1K", {{0, 0, "...d"}}, 0, 2},
    {"ed", "ab\r\ncd\033[1;2H\033[J", {{0, 0, "a."}, {1, 0, ".."}}, 0, 1},
    {"hpa and vpa", "\033[7G\033[4dx", {{3, 6, "x"}}, 3, 7},
    {"hts and tbc", "\033[3g\033[1;5H\033H\r\tx\tx", {{0, 0, "....x"}}, 0, 52},
    {"smir and rmir", "abc\033[1;1H\033[4hXY\033[4lZ", {{0, 0, "XYZbc."}}, 0, 3},
    {"rmam keeps the last column",
     "\033[?7l" + std::string(60, 'a') + "z",
     {{0, 51, "az"}, {1, 0, "."}},
     0,
     52},
    {"deferred wrap", std::string(53, 'a'), {{0, 52, "a"}, {1, 0, "."}}, 0, 52},
    {"deferred wrap goes on", std::string(53, 'a') + "b", {{1, 0, "b"}}, 1, 1},
    {"ESC c clears", "abc\033cX", {{0, 0, "X.."}}, 0, 1},
    {"palette forms print nothing", "\033]P1123456\033]RX", {{0, 0, "X."}}, 0, 1},
    {"tput reset", "junk\033c\033]Rok", {{0, 0, "ok.."}}, 0, 2},
    {"cursor shapes print nothing",
     "\033[?25l\033[?1c\033[?25h\033[?0c\033[?25h\033[?8cX",
     {{0, 0, "X."}},
     0,
     1},
    {"split palette form", "\033]P", {{0, 0, "."}}, 0, 0},
    {"not a palette form drops the character", "\033]P12xY\033]xZ", {{0, 0, "YZ."}}, 0, 2},
    {"operating system commands end at BEL", "\033]0;title\aA", {{0, 0, "A."}}, 0, 1},
    {"cut-off forms let the next ESC restart",
     "\033[?12\033[2;2HA\033]P12\033[3;3HB",
     {{1, 1, "A"}, {2, 2, "B"}},
     2,
     3},
    {"DA parameters that are not ours", "\033[5cX", {{0, 0, "X"}}, 0, 1},
    {"numbers keep their value", "\033[0003;0000004Hx", {{2, 3, "x"}}, 2, 4},
    {"huge counts are cut",
     "a\033[99999999999b\033[3000000000I\033[H\033[2JQ",
     {{0, 0, "Q."}},
     0,
     1},
    {"parameters past the sixteenth are ignored",
     "\033[" + std::string(40, ';') + "5HX\033[3;4;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1HY",
     {{0, 0, "X"}, {2, 3, "Y"}},
     2,
     4},
    {"controls inside the console's forms",
     "\033\001]\aP1\n10203\r0R\033[\t?25\bcX",
     {{1, 0, "R......X."}},
     1,
     8},
    {"a control inside an escape keeps it going", "a\033\001[\0012\ab", {{0, 0, "a."}}, 0, 1},
    {"a sequence after intermediate bytes is held to the same bounds",
     "\033![" + std::string(20, ';') + "3HX\033 #[5b\033![2;2HY",
     {{0, 0, "X"}, {1, 1, "Y"}},
     1,
     2},
    {"bytes the library passes over after ESC",
     "\033\xc3\xa9\x7f[" + std::string(20, ':') + "3HX",
     {{0, 0, "X"}},
     0,
     1},
    {"repeat is not the console's", "a\033[3b\033[bX", {{0, 0, "aX."}}, 0, 2},
    {"repeat with nothing before it", "\033[2bX", {{0, 0, "X."}}, 0, 1},
    {"an endless sequence is dropped",
     "\033[" + std::string(300, ';') + "HX",
     {{0, 0, "X."}},
     0,
     1},
    {"huge private numbers are cut", "\033[?99999999999999hQ", {{0, 0, "Q"}}, 0, 1},
    {"a control inside a sequence is carried out", "\033[3\n;5Hx", {{2, 4, "x"}}, 2, 5},
    {"a sequence abandoned after ESC ESC leaves no escape open (a crash in the library)",
     "\033\033[\xbb[" + std::string(17, ':') + "\033[5;7Hx",
     {{0, 0, "?[:::"}, {4, 6, "x"}},
     4,
     7},
};

class ConsoleCases : public ConsoleTest, public ::testing::WithParamInterface<Case> {};

// Feeds the whole input in one piece; the split test below covers the same parser with input cut
// in two.
TEST_P(ConsoleCases, LeavesCellsAndCursor) {
    const Case& c = GetParam();
    feed(c.input);
    for (const Expect& e : c.cells) {
        int len = static_cast<int>(strlen(e.text));
        EXPECT_EQ(row_text(e.row, e.col, e.col + len), e.text) << "row " << e.row;
    }
    // cursor_pos is one number for the whole grid: row 4, column 10 is 4 * 53 + 10 = 222.
    EXPECT_EQ(cursor_pos, c.cursor_row * 53 + c.cursor_col);
}

INSTANTIATE_TEST_SUITE_P(Capabilities, ConsoleCases, ::testing::ValuesIn(cases), case_name);

// A read from the shell can end anywhere, so the parser has to carry a half-finished state to the
// next write. The input is fed whole first as the reference, then once for each possible cut,
// including those inside the palette form and between the two bytes of the accented letter.
TEST_F(ConsoleTest, SplitAtEveryPointActsAsOnePiece) {
    const std::string input =
        "\033[2;3H\033[1;31mred\033]P2aabbcc\033[32mg\033[?25l\xc3\xa9\033[6n";
    feed(input);
    std::vector<ConsoleCell> whole;
    // Row 1, columns 0 to 7: two blanks, "red" from column 2, g at 5, the accented letter at 6 and
    // one blank after it.
    for (int c = 0; c < 8; ++c)
        whole.push_back(console_cell(1, c));
    // The reply to the cursor request at the end of the input. It also shows that the cursor ended
    // in the same place.
    std::string answers = pending_output;
    for (size_t cut = 1; cut < input.size(); ++cut) {
        // The restart takes away the palette entry, the pen and the hidden cursor of the run
        // before, which could otherwise make a broken cut look right.
        console_start(1000);
        pending_output.clear();
        feed(input.substr(0, cut));
        feed(input.substr(cut));
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(console_cell(1, c).glyph, whole[c].glyph) << "cut " << cut;
            EXPECT_EQ(console_cell(1, c).fg, whole[c].fg) << "cut " << cut;
        }
        EXPECT_EQ(pending_output, answers) << "cut " << cut;
        EXPECT_FALSE(cursor_visible);
    }
}

// The colours are those the cell shows, after bold, reverse and the palette have been applied.
struct ColourCase {
    const char* name;
    std::string input;
    int fg, bg;
    bool underline;
};

// Palette entry 9. Bold text in red shows it, as does the bright code 91.
const int bright_red = rgb(255, 85, 85);

// The indexed colours follow the usual 256-colour layout: 196 is 16 + 36 * 5, full red; 21 is 16 +
// 5, full blue; grey 244 is 8 + 10 * (244 - 232) = 128. Two reversals cancel, so a reversed cell
// on a reversed screen has the default colours. In the last case the saved position is the first
// cell, so X lands there and not at the place the cursor jumped to in between.
const ColourCase colour_cases[] = {
    {"defaults", "X", white, black, false},
    {"many parameters", "\033[0;4;31;44mX", red, blue, true},
    {"sgr0 resets", "\033[31;44m\033[mX", white, black, false},
    {"sgr of the linux entry", "\033[0;10;7;4;1m\016X", black, white, true},
    {"bold is bright", "\033[1;31mX", bright_red, black, false},
    {"bright codes", "\033[91;104mX", bright_red, rgb(85, 85, 255), false},
    {"256 colours", "\033[38;5;196;48;5;21mX", rgb(255, 0, 0), rgb(0, 0, 255), false},
    {"greys", "\033[38;5;244mX", rgb(128, 128, 128), black, false},
    {"direct colour", "\033[38;2;10;200;30;48;2;0;128;255mX", rgb(10, 200, 30), rgb(0, 128, 255),
     false},
    {"reverse per cell", "\033[7mX", black, white, false},
    {"reverse screen", "\033[?5hX", black, white, false},
    {"reverse cell on a reverse screen", "\033[?5h\033[7mX", white, black, false},
    {"palette entry", "\033]P1102030\033[31mX", rgb(0x10, 0x20, 0x30), black, false},
    {"palette reset", "\033]P1102030\033]R\033[31mX", red, black, false},
    {"sc and rc keep the pen", "\033[31m\0337\033[0m\033[5;5H\0338X", red, black, false},
};

class ConsoleColours : public ConsoleTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ConsoleColours, CellColours) {
    const ColourCase& c = GetParam();
    feed(c.input);
    // The cases are written so that X ends up in the first cell, whatever comes before it.
    ConsoleCell cell = console_cell(0, 0);
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.underline, c.underline);
}

INSTANTIATE_TEST_SUITE_P(Sgr, ConsoleColours, ::testing::ValuesIn(colour_cases), case_name);

// A coloured cell follows its palette entry and not the colour it was first drawn in: entry 4
// becomes red, and the X already on screen turns red without being written again.
TEST_F(ConsoleTest, PaletteChangeRecoloursCellsOnScreen) {
    feed("\033[34mX");
    EXPECT_EQ(console_cell(0, 0).fg, blue);
    feed("\033]P4ff0000");
    EXPECT_EQ(console_cell(0, 0).fg, red);
}

TEST_F(ConsoleTest, CellsArePaintedIntoTheTextLayer) {
    // Row 4 of the sequence is row 3 from 0, so the cells start at y = 30. From the left they are
    // a plain A, an underlined A, a red blank and a default blank, at x = 0, 6, 12 and 18.
    feed("\033[4;1HA\033[4mA\033[0;41m \033[0m ");
    EXPECT_EQ(cell_picture(3, 0, white, black), letter_a_6x10);
    std::string underlined = letter_a_6x10;
    // The picture has a line break between rows and none at the end, so its last six characters
    // are the bottom row of pixels, which the underline fills.
    underlined.replace(underlined.size() - 6, 6, "######");
    EXPECT_EQ(cell_picture(3, 1, white, black), underlined);
    EXPECT_TRUE(rect_is(text_surface, 12, 30, 6, 10, red));
    // The default background is the colour key: the picture shows through.
    EXPECT_TRUE(rect_is(text_surface, 18, 30, 6, 10, black));
    // And the screen shows it.
    EXPECT_EQ(pixel_at(screen_surface, 12, 30), red);
}

// Checks the pixels and the cells together, since the layer could be moved without the record of
// glyphs or the other way round. A is written on row 20, and the line feed takes it to row 19,
// from y = 200 to y = 190.
TEST_F(ConsoleTest, ScrollingMovesThePixels) {
    feed("\033[21;1HA");
    // The scroll on its own pass is a move of the layer's pixels.
    feed("\n");
    EXPECT_EQ(cell_picture(19, 0, white, black), letter_a_6x10);
    // The row that comes in at the bottom has to be cleared, or the moved letter would show twice.
    EXPECT_TRUE(rect_is(text_surface, 0, 200, 6, 10, black));
    EXPECT_EQ(row_text(19, 0, 1), "A");
    // And the screen shows the moved block.
    EXPECT_EQ(cell_picture(19, 0, white, black, screen_surface), letter_a_6x10);
    EXPECT_TRUE(rect_is(screen_surface, 0, 200, 6, 10, black));
}

TEST_F(ConsoleTest, CellsWrittenAndMovedInOnePassShowWhereTheyWent) {
    // A line's end written and shifted right by an insert in one pass, as
    // tmux fills a line's last column: the moved cell shows what was written
    // there, not the blank its old pixels held.
    feed("\033[H");
    feed("\033[2;49H\033[41mxyzA\033[40m\b\033[1@\033[41mF\033[0m");
    EXPECT_EQ(row_text(1, 48, 53), "xyzFA");
    EXPECT_TRUE(cell_shows(1, 52, 'A', white, red));
    EXPECT_TRUE(cell_shows(1, 51, 'F', white, red));
}

// The glyphs expected in row 0 from column 0 on, as numbers, because many of them lie outside
// ASCII.
struct GlyphCase {
    const char* name;
    std::string input;
    std::vector<int> glyphs;
};

// Invalid UTF-8 gives a replacement per rejected piece: the surrogate form's three bytes give
// three and the overlong form's two give two. In "cut-off UTF-8" the control byte between leaves
// no cell, and the lead byte \xe2 is given up when m arrives, which is still shown. With this
// repertoire a wide character takes a replacement and a blank, so the text after it keeps its
// column.
const GlyphCase glyph_cases[] = {
    {"Latin-1 in UTF-8", "\xc3\xa9\xc2\xa3", {0xe9, 30}},
    {"cut-off UTF-8", "\xf9\x02\xe2mz", {replacement_glyph, replacement_glyph, 'm', 'z'}},
    {"surrogates and overlong forms",
     "\xed\xa0\x80\xc0\xaf!",
     {replacement_glyph, replacement_glyph, replacement_glyph, replacement_glyph, replacement_glyph,
      '!'}},
    {"four-byte forms",
     "\xf0\x9f\x98\x80!\xf4\x90\x80\x80",
     {replacement_glyph, 32, '!', replacement_glyph}},
    {"invalid UTF-8 shows a replacement",
     "\xff"
     "a",
     {replacement_glyph, 'a'}},
    {"box drawing", "\xe2\x94\x80\xe2\x94\x82\xe2\x94\x8c\xe2\x94\xbc", {18, 25, 13, 15}},
    {"symbols",
     "\xe2\x97\x86\xe2\x96\x92\xc2\xb0\xc2\xb1\xe2\x89\xa4\xcf\x80\xe2\x89\xa0\xc2\xb7",
     {1, 2, 7, 8, 26, 28, 29, 31}},
    {"special graphics through SO",
     "\033)0\016`aqxjklmn~\017q",
     {1, 2, 18, 25, 11, 12, 13, 14, 15, 31, 'q'}},
    {"special graphics through G0", "\033(0lqk\033(Bq", {13, 18, 12, 'q'}},
    {"heavy lines", "\xe2\x94\x81\xe2\x95\x91", {18, 25}},
    {"unknown code point",
     "\xe2\x82\xac"
     "a",
     {replacement_glyph, 'a'}},
    {"wide character takes two cells",
     "\xe4\xb8\xad"
     "a",
     {replacement_glyph, 32, 'a'}},
};

class ConsoleGlyphs : public ConsoleTest, public ::testing::WithParamInterface<GlyphCase> {};

// Looks at the listed cells only; a case that cares about what follows lists a further character.
TEST_P(ConsoleGlyphs, CodePointsToGlyphs) {
    const GlyphCase& c = GetParam();
    feed(c.input);
    for (size_t i = 0; i < c.glyphs.size(); ++i)
        EXPECT_EQ(console_cell(0, static_cast<int>(i)).glyph, c.glyphs[i]) << "cell " << i;
}

INSTANTIATE_TEST_SUITE_P(Characters, ConsoleGlyphs, ::testing::ValuesIn(glyph_cases), case_name);

TEST_F(ConsoleTest, EverySpecialGraphicMatchesItsUnicodeForm) {
    // The special graphics run from 0x60 to 0x7e and map in order to glyphs 1 to 31: 0x60 - 0x5f
    // is 1 and 0x7e - 0x5f is 31.
    for (int ch = 0x60; ch <= 0x7e; ++ch) {
        // Restarted for each character, so each one is drawn in the first cell.
        console_start(0);
        feed(std::string("\033)0\016") + static_cast<char>(ch));
        EXPECT_EQ(console_cell(0, 0).glyph, ch - 0x5f) << "character " << ch;
    }
}

// A blank replacement would hide unknown characters. The rows of the glyph are joined with OR, so
// a single lit pixel in either font is enough.
TEST_F(ConsoleTest, ReplacementGlyphIsVisibleInBothFonts) {
    for (const unsigned char* table : {font_6x10, font_4x6}) {
        // The tables hold one byte per pixel row, so a glyph starts at its number times the font's
        // height.
        int height = table == font_6x10 ? 10 : 6;
        int bits = 0;
        for (int r = 0; r < height; ++r)
            bits |= table[replacement_glyph * height + r];
        EXPECT_NE(bits, 0);
    }
}

// Uses no fixture because it needs a display of its own: the 4x6 font without the on-screen
// keyboard, a grid of 80 columns by 40 rows.
TEST(ConsoleSmallFont, LatinOneSitsLowerInTheSmallFont) {
    setup_display(2, false);
    console_start(0);
    feed("\xc3\xa9\xc2\xa1\xc2\xa0");
    // In this font the upper half of Latin-1 sits 33 places lower: 0xe9 is glyph 200 and 0xa1 is
    // glyph 128. The no-break space has no place of its own and shows as the blank, 32.
    EXPECT_EQ(console_cell(0, 0).glyph, 0xe9 - 33);
    EXPECT_EQ(console_cell(0, 1).glyph, 128);
    EXPECT_EQ(console_cell(0, 2).glyph, 32);
    // The last cell of the grid, which shows that the console has taken the size of this display
    // and not that of the larger font.
    feed("\033[40;80Hz");
    EXPECT_EQ(console_cell(39, 79).glyph, 'z');
    console_stop();
    teardown_display();
}

// Replies go into pending_output, the same queue as typed keys, because the program reads them as
// its input. The position is reported counting from 1, as it was set.
TEST_F(ConsoleTest, AnswersLikeTheConsole) {
    feed("\033[3;5H\033[6n");
    EXPECT_EQ(pending_output, "\033[3;5R");
    pending_output.clear();
    feed("\033[c\033[0c\033Z");
    EXPECT_EQ(pending_output, "\033[?6c\033[?6c\033[?6c");
    pending_output.clear();
    feed("\033[5n");
    EXPECT_EQ(pending_output, "\033[0n");
}

TEST_F(ConsoleTest, SecondaryIdentificationIsNotAnswered) {
    feed("\033[>c\033[>0cX");
    EXPECT_EQ(pending_output, "");
    // With no reply expected, the X in the first column shows that both requests were still parsed
    // and that none of their bytes were printed.
    EXPECT_EQ(row_text(0, 0, 2), "X.");
}

TEST_F(ConsoleTest, HiddenCursorIsNotDrawn) {
    feed("\033[?25l");
    EXPECT_FALSE(cursor_visible);
    // -1 stands for a cursor that is not on the screen; otherwise the variable holds the cell it
    // is drawn at, in the same counting as cursor_pos.
    EXPECT_EQ(cursor_drawn_at, -1);
    // The blink calls this on its own clock, so it must respect the hidden state and not bring the
    // cursor back.
    draw_cursor(); // the blink
    EXPECT_EQ(cursor_drawn_at, -1);
    feed("\033[?25h");
    EXPECT_TRUE(cursor_visible);
    EXPECT_EQ(cursor_drawn_at, 0);
    // The cursor is the lowest pixel row of its cell, in green.
    EXPECT_TRUE(rect_is(screen_surface, 0, 9, 6, 1, 0x07e0));
}

TEST_F(ConsoleTest, OnePassComposesOnceAndDrawsOnlyWhatChanged) {
    feed("hello");
    // Starts the recording after the first write, so only the pushes of the next one are compared.
    record_pushes(true);
    // Writes five letters of which only the last differs. The cell at column 4 is x = 24, and the
    // cursor, before and after, is at column 5, x = 30.
    feed("\rhellO");
    // The cursor strip, the changed cell, the cursor again.
    std::vector<Push> expected = {{screen_surface, 30, 9, 6, 1},
                                  {screen_surface, 24, 0, 6, 10},
                                  {screen_surface, 30, 9, 6, 1}};
    EXPECT_EQ(pushes(), expected);
    record_pushes(true);
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    feed(lines);
    // Only the cells that changed: "line NN" in rows 0-19.
    ASSERT_EQ(pushes().size(), 3u);
    EXPECT_EQ(pushes()[1], (Push{screen_surface, 0, 0, 42, 200}));
    EXPECT_EQ(row_text(19, 0, 8), "line.99.");
}

TEST_F(ConsoleTest, ScrollbackPagesByHalfAScreen) {
    // The last line has no line end, so 40 lines are in use. The screen shows 21 of them and 19
    // are held.
    for (int i = 0; i < 40; ++i)
        feed("L" + std::to_string(i) + (i < 39 ? "\r\n" : ""));
    EXPECT_EQ(console_scrollback_count(), 19);
    console_page(1);
    EXPECT_EQ(console_view_offset(), 10);
    EXPECT_EQ(row_text(0, 0, 3), "L9.");
    EXPECT_FALSE(cursor_visible);
    console_page(1);
    // A second page would reach 20, but the view stops at the oldest line held.
    EXPECT_EQ(console_view_offset(), 19);
    EXPECT_EQ(row_text(0, 0, 3), "L0.");
    console_page(1);
    EXPECT_EQ(console_view_offset(), 19);
    console_page(-1);
    EXPECT_EQ(console_view_offset(), 9);
    // New output returns to the live screen.
    feed("!");
    EXPECT_EQ(console_view_offset(), 0);
    EXPECT_EQ(row_text(20, 0, 4), "L39!");
    EXPECT_TRUE(cursor_visible);
}

// A line keeps in the scrollback the cells it showed on the screen, whatever
// its runs of colours and lines.
TEST_F(ConsoleTest, ScrollbackKeepsTheCellsTheLineShowed) {
    // Changes the colours, the underline and the reverse every two letters, then ends in reversed
    // characters beyond ASCII. This gives the held line many short runs and a plain tail to
    // restore.
    feed("\033[1;1Hab\033[31;44mcd\033[1mef\033[22;4mgh\033[24;7mij\033[0mkl"
         "\033[38;5;200mmn\033[48;2;10;200;30mop\033[1;39mqr\033[0m\033[7m\xe2\x94\x80\xc3\xa9\033["
         "m");
    std::vector<ConsoleCell> live;
    for (int c = 0; c < 53; ++c)
        live.push_back(console_cell(0, c));
    // The cursor starts on row 0: twenty line feeds bring it to the bottom row and the last one
    // scrolls, so exactly one line is held.
    for (int i = 0; i < 21; ++i)
        feed("\r\n");
    ASSERT_EQ(console_scrollback_count(), 1);
    console_page(1);
    ASSERT_EQ(console_view_offset(), 1);
    for (int c = 0; c < 53; ++c) {
        ConsoleCell held = console_cell(0, c);
        EXPECT_EQ(held.glyph, live[c].glyph) << "column " << c;
        EXPECT_EQ(held.fg, live[c].fg) << "column " << c;
        EXPECT_EQ(held.bg, live[c].bg) << "column " << c;
        EXPECT_EQ(held.underline, live[c].underline) << "column " << c;
    }
}

// With frames paced a write only feeds the library; the showing draws it all
// and pushes once: at once when nothing more waits, else once a frame.
TEST_F(ConsoleTest, PacedFramesDrawWhenShownInOnePush) {
    // sdl12-compat reports itself as 1.2 with a patch number of 50 or more. There the expected
    // push is a rectangle of zeros, which SDL takes as the whole screen; elsewhere it is the area
    // that changed.
    const SDL_version* v = SDL_Linked_Version();
    bool deferred = v->major == 1 && v->minor == 2 && v->patch >= 50;
    // The second argument turns on frame pacing. terminal_holds_drawing tells whether the console
    // works this way, terminal_drawing_held whether something is waiting to be shown now.
    console_start(1000, frame_ms_bound);
    EXPECT_TRUE(terminal_holds_drawing());
    feed("hello");
    EXPECT_TRUE(terminal_drawing_held());
    // The library already has the text, but the cells still show the state of the last showing.
    EXPECT_EQ(console_cell(0, 0).glyph, 32) << "nothing drawn before the showing";
    record_pushes(true);
    terminal_show(false);
    EXPECT_FALSE(terminal_drawing_held());
    EXPECT_EQ(row_text(0, 0, 6), "hello.");
    EXPECT_EQ(cursor_drawn_at, 5);
    // The old cursor strip, the cells and the new cursor strip.
    std::vector<Push> one = {deferred ? Push{screen_surface, 0, 0, 0, 0}
                                      : Push{screen_surface, 0, 0, 36, 10}};
    EXPECT_EQ(pushes(), one);

    feed("\rhellO");
    terminal_show(true); // more waits, and the frame has not passed
    EXPECT_TRUE(terminal_drawing_held());
    EXPECT_EQ(row_text(0, 0, 6), "hello.");
    terminal_show(false);
    EXPECT_FALSE(terminal_drawing_held());
    EXPECT_EQ(row_text(0, 0, 6), "hellO.");
    // The count runs on from the start of the recording: one push for the first showing and one
    // for this one.
    EXPECT_EQ(pushes().size(), 2u);
    terminal_show(false);
    EXPECT_EQ(pushes().size(), 2u) << "nothing held, nothing pushed";
    console_stop();
    EXPECT_FALSE(terminal_holds_drawing()) << "the interpreter shows every write";
}

// The fixture starts the console without a frame time, so a write is drawn before feed returns.
TEST_F(ConsoleTest, UnpacedWritesHoldNothing) {
    EXPECT_FALSE(terminal_holds_drawing());
    feed("hello");
    EXPECT_FALSE(terminal_drawing_held());
    EXPECT_EQ(row_text(0, 0, 6), "hello.");
}

TEST_F(ConsoleTest, ScrollbackIsBounded) {
    console_start(5);
    for (int i = 0; i < 100; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    EXPECT_EQ(console_scrollback_count(), 5);
    console_page(1);
    EXPECT_EQ(console_view_offset(), 5);
    EXPECT_EQ(row_text(0, 0, 4), "L75.");
    // With a limit of 0 nothing is held, so there is nowhere to page to.
    console_start(0);
    for (int i = 0; i < 30; ++i)
        feed("x\r\n");
    EXPECT_EQ(console_scrollback_count(), 0);
    console_page(1);
    EXPECT_EQ(console_view_offset(), 0);
}

TEST_F(ConsoleTest, RestartLineEndsACutOffSequence) {
    feed("abc\033[3");
    // Without this the open sequence would carry on into the message: the line feed would be
    // carried out and the S taken as its final byte. It also brings the cursor to the first
    // column, since a line feed alone keeps the column.
    terminal_restart_line();
    feed("\nSyncing");
    EXPECT_EQ(row_text(1, 0, 8), "Syncing.");
    EXPECT_EQ(row_text(0, 0, 4), "abc.");
}

TEST_F(ConsoleTest, StopGivesTheInterpreterBack) {
    // From here feed reaches the interpreter's own terminal. TearDown stops the console a second
    // time, so stopping must also work when none is running.
    console_stop();
    feed("\033[0;1;32m");
    // The interpreter prints the tail of a three-parameter SGR.
    EXPECT_EQ(cursor_pos, 3);
    // The hooks the main loop uses must go back too: the read limit, the event handler and the
    // wake on display input belong to the running emulation.
    EXPECT_EQ(terminal_emulation.read_limit, 512u);
    EXPECT_EQ(terminal_emulation.event, nullptr);
    EXPECT_FALSE(terminal_emulation.wake_on_display_input);
}

// Checks limits and not contents: the cursor stays in the grid, the scrollback within its bound,
// and a reset always brings the parser back. The seed is fixed, so a failing round can be run
// again.
TEST_F(ConsoleTest, RandomStreamsStayInsideTheGrid) {
    std::mt19937 random(7);
    // Bytes that matter to the parser come often.
    const std::string alphabet =
        "\033[]?;0123456789PRcmHJKLMrhlABCD\016\017\r\n\b\t\x9b\xc3\xe2 ax";
    for (int round = 0; round < 200; ++round) {
        std::string stream;
        int n = static_cast<int>(random() % 400);
        // Three bytes in four come from the alphabet and the fourth can be any value, so real
        // sequences form often and are also broken by stray bytes.
        for (int i = 0; i < n; ++i)
            stream += random() % 4 ? alphabet[random() % alphabet.size()]
                                   : static_cast<char>(random() % 256);
        size_t at = 0;
        while (at < stream.size()) {
            // Pieces of 1 to 64 bytes, so sequences and characters are also cut between two
            // writes.
            size_t piece = 1 + random() % 64;
            feed(stream.substr(at, piece));
            at += piece;
        }
        ASSERT_GE(cursor_pos, 0);
        ASSERT_LT(cursor_pos, 21 * 53);
        // Once cancelled, the next sequence is understood whatever came before.
        feed("\030\033cQ");
        // The console is not restarted between rounds. The cancel byte ends any open sequence and
        // ESC c clears the screen, so Q has to be in the first cell.
        ASSERT_EQ(console_cell(0, 0).glyph, 'Q') << "round " << round;
        ASSERT_LE(console_scrollback_count(), 1000);
    }
    // Nothing was drawn outside the text area.
    EXPECT_TRUE(rect_is(screen_surface, 318, 0, 2, 210, 0));
}

TEST_F(ConsoleTest, ExitMessageAtTheStartOfTheRowBelow) {
    // Leaves the cursor in the middle of row 3 with a sequence cut off, the state a program may be
    // in when the exit comes. The message must neither be swallowed by the sequence nor start at
    // column 24.
    feed("\033[4;18Hpartial\033[3");
    on_exit_sync();
    EXPECT_EQ(row_text(4, 0, 41), "Syncing.SD.card,.don't.power.off...done..");
    EXPECT_EQ(row_text(3, 17, 25), "partial.");
    pty_master_fd = -1;
    setup_display(); // for the teardown
}

// Checks that one pass of the main loop goes on reading until the terminal is empty. The script's
// output is several kilobytes, more than one small read takes, so stopping after the first would
// leave an earlier line at the bottom.
TEST(ConsoleLoop, OnePassTakesEverythingTheShellHasWritten) {
    TempDir dir;
    dir.write("shell.sh", "#!/bin/sh\ni=0\nwhile [ $i -lt 400 ]; do echo \"line $i\"; "
                          "i=$((i+1)); done\necho END\n: > '" +
                              dir.file("written") + "'\nsleep 30\n");
    chmod(dir.file("shell.sh").c_str(), 0755);
    // The display, the shell and the loop live in a child process, so none of their state stays in
    // the test runner, and a loop that hangs can be given up on. The result comes back as the exit
    // status.
    pid_t pid = fork();
    if (pid == 0) {
        setup_display();
        testing::internal::CaptureStdout();
        start_program(dir.file("shell.sh").c_str());
        console_start(0);
        // All of it is waiting in the terminal once the shell has gone past it.
        for (int i = 0; i < 3000 && access(dir.file("written").c_str(), F_OK) != 0; ++i)
            usleep(10000);
        if (access(dir.file("written").c_str(), F_OK) != 0)
            _exit(2);
        LoopState state = {tick_clock_now(), 5, false, false, false};
        // Passes without output leave the cursor at 0 and are repeated, up to 100 of them. The
        // first one that reads something ends the loop, so the check below sees the work of that
        // pass alone.
        for (int i = 0; i < 100 && cursor_pos == 0; ++i)
            main_loop_pass(state);
        // One pass read it all: the last line is on screen.
        _exit(row_text(cursor_pos / 53 - 1, 0, 4) == "END." ? 0 : 1);
    }
    int status = -1;
    ASSERT_TRUE(reap_within(pid, 60, &status)) << "the loop child did not end within 60 s";
    EXPECT_EQ(describe_status(status), "exit status 0")
        << "1: the last line was not on screen after the pass, 2: the shell did not write its "
           "lines within 30 s";
}

// ------------------------------------------------------------------ keys

std::string sent(const SDL_Event& e) {
    // Emptied before and after, so the result holds the bytes of this one event and nothing stays
    // for the caller's next check.
    pending_output.clear();
    handle_event(e);
    std::string out = pending_output;
    pending_output.clear();
    return out;
}

struct KeyCase {
    SDLKey sym;
    const char* bytes;
};

// The sequences are those of the linux terminfo entry, where F1 to F5 have a form of their own
// with a second bracket and the later function keys end in a tilde. The cursor keys change from
// ESC [ to ESC O while the program has application mode on.
TEST_F(ConsoleTest, KeysOfTheLinuxEntry) {
    const KeyCase keys[] = {
        {SDLK_HOME, "\033[1~"},     {SDLK_END, "\033[4~"},    {SDLK_PAGEUP, "\033[5~"},
        {SDLK_PAGEDOWN, "\033[6~"}, {SDLK_DELETE, "\033[3~"}, {SDLK_F1, "\033[[A"},
        {SDLK_F5, "\033[[E"},       {SDLK_F6, "\033[17~"},    {SDLK_F10, "\033[21~"},
        {SDLK_F11, "\033[23~"},     {SDLK_F12, "\033[24~"},   {SDLK_UP, "\033[A"},
        {SDLK_DOWN, "\033[B"},      {SDLK_RIGHT, "\033[C"},   {SDLK_LEFT, "\033[D"},
        {SDLK_RETURN, "\r"},        {SDLK_BACKSPACE, "\x7f"}, {SDLK_TAB, "\t"},
    };
    for (const KeyCase& k : keys)
        EXPECT_EQ(sent(key_down(k.sym)), k.bytes) << "key " << k.sym;
    feed("\033[?1h");
    EXPECT_EQ(sent(key_down(SDLK_UP)), "\033OA");
    EXPECT_EQ(sent(key_down(SDLK_LEFT)), "\033OD");
    feed("\033[?1l");
    EXPECT_EQ(sent(key_down(SDLK_UP)), "\033[A");
}

TEST_F(ConsoleTest, CtrlPlusAndMinusReachTheShellWithoutAFontFile) {
    ctrl_active = true;
    EXPECT_EQ(sent(key_down(SDLK_MINUS, '-')), "-");
    EXPECT_EQ(sent(key_down(SDLK_EQUALS, '=')), "=");
    ctrl_active = false;
}

// Alt puts an ESC before a character but leaves Return as it is. A character beyond ASCII is sent
// as UTF-8: 0xe9 becomes the two bytes c3 a9.
TEST_F(ConsoleTest, AltSendsEscapeFirst) {
    alt_active = true;
    EXPECT_EQ(sent(key_down(SDLK_b, 'b')), "\033b");
    EXPECT_EQ(sent(key_down(SDLK_RETURN)), "\r");
    alt_active = false;
    EXPECT_EQ(sent(key_down(SDLK_b, 'b')), "b");
    EXPECT_EQ(sent(key_down(SDLK_e, 0xe9)), "\xc3\xa9");
}

// Shift with a page key moves the view and sends nothing, whereas a typed character is sent and
// brings the live screen back. Forty lines and the empty one after them leave 20 held, enough for
// a full page of 10.
TEST_F(ConsoleTest, ShiftPageUpPagesAndOtherKeysReturn) {
    for (int i = 0; i < 40; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    shift_active = true;
    EXPECT_EQ(sent(key_down(SDLK_PAGEUP)), "");
    EXPECT_EQ(console_view_offset(), 10);
    EXPECT_EQ(sent(key_down(SDLK_PAGEDOWN)), "");
    EXPECT_EQ(console_view_offset(), 0);
    EXPECT_EQ(sent(key_down(SDLK_PAGEUP)), "");
    shift_active = false;
    EXPECT_EQ(sent(key_down(SDLK_a, 'a')), "a");
    EXPECT_EQ(console_view_offset(), 0);
}

// Paged back, the keys of a chord leave the view where it is, pressed and
// released; Insert, which acts but is no modifier, returns it.
TEST_F(ConsoleTest, ModifiersLeaveTheViewPagedBack) {
    // The 20 lines held leave room on both sides of the offset of 10, so a view moved either way
    // by a modifier would be noticed.
    for (int i = 0; i < 40; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    shift_active = true;
    sent(key_down(SDLK_PAGEUP));
    shift_active = false;
    ASSERT_EQ(console_view_offset(), 10);
    for (SDLKey sym : {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT, SDLK_RALT}) {
        EXPECT_EQ(sent(key_down(sym)), "") << "key " << sym;
        EXPECT_EQ(sent(key_up(sym)), "") << "key " << sym;
        EXPECT_EQ(console_view_offset(), 10) << "key " << sym;
    }
    // Put back by hand after the loop's Alt keys, so Insert is judged as a key pressed alone.
    alt_active = false;
    sent(key_down(SDLK_INSERT));
    EXPECT_EQ(console_view_offset(), 0);
}

// While SELECT is held the arrows belong to the on-screen keyboard, so the console must send
// nothing for them.
TEST_F(ConsoleTest, SelectLayerArrowsStayWithTheKeyboard) {
    select_held = true;
    EXPECT_EQ(sent(key_down(SDLK_UP)), "");
    select_held = false;
}

// The Linux console's palette as RGB565: 0xAA a lit channel, brown's green at
// 0x55, the bright ones at 0x55 and 0xFF.
const int vga[16] = {0x0000, 0xa800, 0x0540, 0xaaa0, 0x0015, 0xa815, 0x0555, 0xad55,
                     0x52aa, 0xfaaa, 0x57ea, 0xffea, 0x52bf, 0xfabf, 0x57ff, 0xffff};

// Brown, entry 3, is 0xAA, 0x55 and 0: 21 << 11 plus 21 << 5 gives 0xaaa0.
TEST(ConsolePalette, TheLinuxConsolesColours) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(linux_console_palette[i], vga[i]) << "colour " << i;
}

// The console started with a chosen palette, the interpreter's again afterwards.
class ConsolePaletteTest : public ConsoleTest {
  protected:
    // The palette is chosen before the start, so the console comes up with it. A null pointer
    // chooses the default, as one of the cases below does.
    void start_with(const int* colours) {
        console_palette_choose(colours);
        console_start(0);
    }
    void TearDown() override {
        // The choice is global, so it is taken back here for the tests that follow.
        console_palette_choose(nullptr);
        ConsoleTest::TearDown();
    }
    // fg and bg of the first cell after the input, on a fresh screen.
    std::pair<int, int> colours_of(const std::string& input) {
        // Home, erase and a pen reset put X in the first cell with default colours unless the
        // input changes them. None of this resets a changed palette; that takes a restart.
        feed("\033[H\033[2J\033[0m" + input + "X");
        ConsoleCell cell = console_cell(0, 0);
        return {cell.fg, cell.bg};
    }
};

// Takes each colour through its four spellings: the plain code, bold, the bright code and the
// 256-colour index. For colour 4 bold gives vga[12] on vga[4], while the bright codes give vga[12]
// for both.
TEST_F(ConsolePaletteTest, SgrSelectsTheLinuxColours) {
    start_with(linux_console_palette);
    for (int i = 0; i < 8; ++i) {
        std::string n = std::to_string(i);
        SCOPED_TRACE("colour " + n);
        EXPECT_EQ(colours_of("\033[3" + n + ";4" + n + "m"), std::make_pair(vga[i], vga[i]));
        // Bold brightens the foreground alone.
        EXPECT_EQ(colours_of("\033[1;3" + n + ";4" + n + "m"), std::make_pair(vga[i + 8], vga[i]));
        EXPECT_EQ(colours_of("\033[9" + n + ";10" + n + "m"),
                  std::make_pair(vga[i + 8], vga[i + 8]));
        EXPECT_EQ(colours_of("\033[38;5;" + n + "m"), std::make_pair(vga[i], black));
    }
    // The default colours stay those of the configuration.
    EXPECT_EQ(colours_of(""), std::make_pair(white, black));
    // The defaults are not a palette entry: 39 and 49 give 0xffff on black, whereas code 37 would
    // give vga[7], 0xad55.
    EXPECT_EQ(colours_of("\033[37;40m\033[39;49m"), std::make_pair(white, black));
}

TEST_F(ConsolePaletteTest, ChangesAndResetsReturnToTheChosenPalette) {
    // Each entry has a value of its own, so a result names the entry it came from: bold red must
    // be 0x1009, entry 1 + 8.
    int custom[16];
    for (int i = 0; i < 16; ++i)
        custom[i] = 0x1000 + i;
    // The digit after ]P is the entry in hex and the six after it are the colour, so f is entry
    // 15, the one bold white uses. In the case where the reset comes after the pen is set, X still
    // shows vga[15], because the pen keeps the entry and not its colour.
    struct {
        const int* chosen;
        const char* input;
        int fg;
    } cases[] = {
        {linux_console_palette, "\033]P3ff8000\033[33m", rgb(0xff, 0x80, 0x00)},
        {linux_console_palette, "\033]P3ff8000\033]R\033[33m", vga[3]},
        {linux_console_palette, "\033]Pf000000\033[1;37m", black},
        {linux_console_palette, "\033]Pf000000\033[1;37m\033]R", vga[15]},
        {custom, "\033[31m", 0x1001},
        {custom, "\033[1;31m", 0x1009},
        {custom, "\033]P1000000\033]R\033[31m", 0x1001},
        {nullptr, "\033[33m", 0xffe0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Starts anew for each case, so a palette changed by one input does not colour the next.
        start_with(c.chosen);
        EXPECT_EQ(colours_of(c.input).first, c.fg);
    }
}

// The console drawing every glyph of the font, with 100 lines of scrollback.
class ConsoleWholeFontTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The base has already started a console with the Latin-1 glyphs, so it is started again
        // after the repertoire changes.
        console_set_repertoire(ConsoleRepertoire::WholeFont);
        console_start(100);
    }
    void TearDown() override {
        // The repertoire is global and would otherwise stay for the tests that follow.
        console_set_repertoire(ConsoleRepertoire::Latin1);
        ConsoleTest::TearDown();
    }
};

// Both halves of a wide character show the replacement here, where the Latin-1 repertoire leaves
// the second half blank. Either way two columns are taken, so a lands in column 2 and b in column
// 5.
TEST_F(ConsoleWholeFontTest, WideCharactersShowTwoReplacements) {
    // A wide ideograph, a wide emoji, then text that stays in its columns.
    feed("\xe4\xb8\xad"
         "a\xf0\x9f\x98\x80"
         "b");
    int expected[] = {
        replacement_glyph, replacement_glyph, 'a', replacement_glyph, replacement_glyph, 'b', 32};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(console_cell(0, c).glyph, expected[c]) << "cell " << c;
}

// The rows of the glyph shown in a cell, as hex.
std::string rows_in(int row, int col) {
    // Two hex digits per pixel row from the top, the leftmost pixel in the highest bit; the ten
    // rows of this font make 20 digits.
    return console_glyph_hex(console_cell(row, col).glyph);
}

TEST_F(ConsoleWholeFontTest, CombiningMarksAreLaidOverTheirBase) {
    // The strings show how a mark is laid on: the acute lights rows 0 and 1 as 10 and 20, the dot
    // below adds 20 in the last row, and the letter's rows between stay the same.
    struct {
        const char* what;
        std::string input;
        const char* rows;
    } cases[] = {
        {"e and a combining acute, as the precomposed letter", "e\xcc\x81", "1020007088f880700000"},
        {"two marks, above and below", "e\xcc\x81\xcc\xa3", "1020007088f880700020"},
        {"a mark the font lacks leaves the letter", "e\xcc\xa7", "0000007088f880700000"},
        {"a mark over a letter beyond ASCII", "\xd0\x96\xcc\x81", "10a8a8a870a8a8a80000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console_start(0);
        // The x after the pair must land in column 1, which shows that the marks took no cell of
        // their own.
        feed(c.input + "x");
        EXPECT_EQ(rows_in(0, 0), c.rows);
        EXPECT_EQ(console_cell(0, 1).glyph, 'x');
    }
    // The same pair twice is one glyph, also in the scrollback.
    console_start(100);
    // Two equal pairs at columns 0 and 2, and then enough line feeds to scroll their row off. 21
    // of them from row 0 scroll the screen by one line.
    feed("e\xcc\x81 e\xcc\x81" + std::string(21, '\n'));
    console_page(1);
    EXPECT_EQ(console_cell(0, 0).glyph, console_cell(0, 2).glyph);
    EXPECT_EQ(rows_in(0, 0), "1020007088f880700000");
}

// A row of pairs never seen before, in one write: each pair makes a glyph
// while the row is read, before any of it is painted.
TEST_F(ConsoleWholeFontTest, ARowOfNewComposedGlyphsIsPaintedFromTheirRows) {
    // If painting used glyph rows gathered before the later pairs were made, some letters would
    // come out wrong. Comparing the pixels with the stored rows of each glyph catches that.
    std::string row;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        row += std::string(1, letter) + "\xcc\x81";
    feed(row);
    for (int col = 0; col < 26; ++col) {
        std::string painted;
        for (int y = 0; y < cell_height; ++y) {
            // Builds the row's byte back from the pixels, with x = 0 as 0x80, so it can be
            // compared with the hex digits of rows_in. Six columns fill only the upper six bits.
            int bits = 0;
            for (int x = 0; x < cell_width; ++x)
                if (pixel_at(text_surface, col * cell_width + x, y) == white)
                    bits |= 0x80 >> x;
            painted += "0123456789abcdef"[bits >> 4];
            painted += "0123456789abcdef"[bits & 15];
        }
        // Were the glyph still the plain letter, pixels and rows would agree without anything
        // having been composed.
        EXPECT_NE(console_cell(0, col).glyph, 'a' + col) << "cell " << col << " is composed";
        EXPECT_EQ(painted, rows_in(0, col)) << "cell " << col;
    }
}

TEST_F(ConsoleWholeFontTest, BeyondTheComposedGlyphsTheLetterAloneShows) {
    // 94 characters by ten marks are more pairs than are kept.
    std::vector<std::string> marks;
    // Writes the code point as two bytes of UTF-8: 0x301 gives 0xc0 | 12 = 0xcc and 0x80 | 1 =
    // 0x81.
    for (uint32_t cp : {0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309})
        marks.push_back(
            std::string{static_cast<char>(0xc0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3f))});
    int composed = 0, alone = 0;
    for (char letter = '!'; letter <= '~'; ++letter) {
        for (const std::string& mark : marks) {
            // Each pair overwrites the one before in the first cell. The count still runs out, so
            // in this run a composed glyph keeps its place after it has left the screen.
            feed("\r" + std::string(1, letter) + mark);
            int glyph = console_cell(0, 0).glyph;
            if (glyph == letter)
                ++alone;
            else
                ++composed;
        }
    }
    // There is room for 512 composed glyphs. Of the 940 pairs the other 428 show the bare letter,
    // so running out loses the mark but not the text.
    EXPECT_EQ(composed, 512);
    EXPECT_EQ(alone, 94 * 10 - 512);
}

TEST_F(ConsoleWholeFontTest, GlyphsArePaintedOnScreenAndFromTheScrollback) {
    // Cyrillic Zhe on the screen, then again paged back into the scrollback.
    const char* zhe = "......\n"
                      "#.#.#.\n"
                      "#.#.#.\n"
                      "#.#.#.\n"
                      ".###..\n"
                      "#.#.#.\n"
                      "#.#.#.\n"
                      "#.#.#.\n"
                      "......\n"
                      "......";
    // Checked in pixels because the glyph lies outside ASCII. The second look, after 21 line feeds
    // and a page back, takes the same character through the scrollback.
    feed("\xd0\x96");
    EXPECT_EQ(cell_picture(0, 0, white, black), zhe);
    feed(std::string(21, '\n'));
    console_page(1);
    ASSERT_EQ(console_view_offset(), 1);
    EXPECT_EQ(cell_picture(0, 0, white, black), zhe);
}

// ----------------------------------------------------------------- touch

// A report of the normal (1000) encoding: button code, then column and row, each + 33.
std::string x10(int code, int row, int col) {
    // The arguments are row then column, but the bytes go out column first. x10(2, 8, 5) ends in
    // 34, 38 and 41.
    return std::string("\033[M") + static_cast<char>(32 + code) + static_cast<char>(33 + col) +
           static_cast<char>(33 + row);
}

// Pixel (30, 80) is row 8, column 5: distinct bytes, so a swap shows.
const std::vector<TouchStep> tap = {{'p', 30, 80, 0}, {'r', 0, 0, 100}};
// The 'u' step lets time pass without movement, which is what makes a long press a hold; the
// release comes well after it.
const std::vector<TouchStep> hold = {{'p', 30, 80, 0}, {'u', 0, 0, 650}, {'r', 0, 0, 900}};
// From y = 80 to 101 is 21 pixels, two whole rows of 10. The drag up, 80 to 69, is 11 pixels and
// counts as one row.
const std::vector<TouchStep> drag_down_two = {
    {'p', 30, 80, 0}, {'m', 30, 92, 20}, {'m', 30, 101, 40}, {'r', 0, 0, 60}};
const std::vector<TouchStep> drag_up_one = {{'p', 30, 80, 0}, {'m', 30, 69, 20}, {'r', 0, 0, 40}};

// Reports carry the cell that was pressed, so both notches of a drag that ends on row 10 still
// name row 8. Code 3 is the release in the normal encoding, whereas SGR repeats the button, counts
// cells from 1 and marks the release with a small m. Wheel codes are 64 for up and 65 for down,
// and have no release.
TEST_F(ConsoleTest, TouchesAreMouseReportsOnlyWhenTheProgramAsks) {
    const struct {
        const char* name;
        const char* mode; // what the program writes first
        std::vector<TouchStep> steps;
        std::string bytes;
    } rows[] = {
        {"no reports asked for: a tap", "", tap, ""},
        {"no reports asked for: a hold", "", hold, ""},
        {"normal reports: a tap is a left click", "\033[?1000h", tap, x10(0, 8, 5) + x10(3, 8, 5)},
        {"normal reports: a hold is a right click", "\033[?1000h", hold,
         x10(2, 8, 5) + x10(3, 8, 5)},
        {"normal reports: down two rows is two notches up", "\033[?1000h", drag_down_two,
         x10(64, 8, 5) + x10(64, 8, 5)},
        {"normal reports: up a row is a notch down", "\033[?1000h", drag_up_one, x10(65, 8, 5)},
        {"button-event reports", "\033[?1002h", tap, x10(0, 8, 5) + x10(3, 8, 5)},
        {"SGR encoding", "\033[?1000h\033[?1006h", tap, "\033[<0;6;9M\033[<0;6;9m"},
        {"SGR wheel", "\033[?1000h\033[?1006h", drag_up_one, "\033[<65;6;9M"},
        {"reports switched off again", "\033[?1000h\033[?1000l", tap, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh console per row, since the reporting modes would otherwise carry over to the
        // next.
        console_start(100);
        feed(row.mode);
        pending_output.clear();
        touch_steps(row.steps);
        EXPECT_EQ(pending_output, row.bytes);
        EXPECT_EQ(console_view_offset(), 0);
    }
}

// Without reports a drag moves the text with the finger: down shows older lines, up newer ones,
// one line per row of pixels crossed.
TEST_F(ConsoleTest, DraggingWithoutReportsPagesLineByLine) {
    for (int i = 0; i < 40; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    // Forty lines and the empty one after them are 41, of which 21 are on the screen. At offset 2
    // the top row is therefore L18.
    ASSERT_EQ(console_scrollback_count(), 20);
    touch_steps(drag_down_two);
    EXPECT_EQ(console_view_offset(), 2);
    EXPECT_EQ(row_text(0, 0, 4), "L18.");
    EXPECT_FALSE(cursor_visible);
    touch_steps(drag_up_one);
    EXPECT_EQ(console_view_offset(), 1);
    // Beyond the held lines the view stops at the oldest.
    touch_steps({{'p', 30, 0, 0}, {'m', 30, 230, 10}, {'r', 0, 0, 20}});
    // The drag covers 230 pixels, 23 rows, but only 20 lines are held.
    EXPECT_EQ(console_view_offset(), 20);
    EXPECT_EQ(row_text(0, 0, 3), "L0.");
    EXPECT_EQ(pending_output, "");
    // A tap leaves the view where it is; a key returns to the live screen.
    touch_steps(tap);
    EXPECT_EQ(console_view_offset(), 20);
    EXPECT_EQ(sent(key_down(SDLK_a, 'a')), "a");
    EXPECT_EQ(console_view_offset(), 0);
    EXPECT_TRUE(cursor_visible);
}

// The wheel of the desktop as SDL delivers it, through the dispatcher: three
// lines a notch, and not repeated by the ticks that follow.
TEST_F(ConsoleTest, TheWheelScrollsThroughTheDispatcherAndIsNotRepeated) {
    for (int i = 0; i < 40; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    // Puts the repeat logic in a known state with nothing to repeat. The six ticks below are twice
    // this countdown, so a wheel notch wrongly kept for repeating would scroll again.
    memset(&repeat_event, 0, sizeof repeat_event);
    repeat_countdown = 3;
    SDL_Event down = mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP, 30, 80);
    ASSERT_EQ(SDL_PushEvent(&down), 0);
    for (int tick = 0; tick < 6; ++tick)
        poll_events();
    EXPECT_EQ(console_view_offset(), 3);
    // Once the program takes the mouse, a notch is one report and not three lines of scrolling. It
    // must be sent just once over the six ticks.
    feed("\033[?1000h");
    pending_output.clear();
    SDL_Event notch = mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELDOWN, 30, 80);
    ASSERT_EQ(SDL_PushEvent(&notch), 0);
    for (int tick = 0; tick < 6; ++tick)
        poll_events();
    EXPECT_EQ(pending_output, x10(65, 8, 5));
}

TEST_F(ConsoleTest, StopLeavesTouchToTheKeyboard) {
    EXPECT_TRUE(touch_gestures_on());
    console_stop();
    EXPECT_FALSE(touch_gestures_on());
    SDL_Event down = mouse_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 80);
    // False means the event was not taken, which leaves it to the on-screen keyboard.
    EXPECT_FALSE(touch_event(down, 0));
}

// ------------------------------------------------------------ pad chords

TEST_F(ConsoleTest, FreePadCombinationsPageTheScrollback) {
    const struct {
        const char* name;
        bool select;
        int button;
        int offset; // after one page back from 10 (the middle)
    } rows[] = {
        {"up-left", false, pad_up_left, 20},
        {"up-right", false, pad_up_right, 20},
        {"down-left", false, pad_down_left, 0},
        {"down-right", false, pad_down_right, 0},
        {"SELECT up-left", true, pad_up_left, 20},
        {"SELECT down-right", true, pad_down_right, 0},
        {"SELECT X", true, pad_x, 20},
        {"SELECT Y", true, pad_y, 0},
    };
    // Leaves 40 lines held, so from the middle position of 10 a page either way is a full one, to
    // 20 or to 0.
    for (int i = 0; i < 60; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Returns to the live screen first, so each row starts from the same offset whatever the
        // one before did.
        console_scroll(-1000);
        console_page(1);
        ASSERT_EQ(console_view_offset(), 10);
        select_held = row.select;
        EXPECT_EQ(sent(button_down(row.button)), "");
        EXPECT_EQ(console_view_offset(), row.offset);
    }
    // Other buttons keep their meaning and return to the live screen.
    select_held = true;
    // A chord that does not page sends its bytes, and sending brings back the live screen. The
    // same holds for Y, which pages with SELECT and types a space without it.
    EXPECT_EQ(sent(button_down(pad_vol_up)), "\033");
    EXPECT_EQ(console_view_offset(), 0);
    select_held = false;
    console_page(1);
    EXPECT_EQ(sent(button_down(pad_y)), " ");
    EXPECT_EQ(console_view_offset(), 0);
}

// With switch_keys the chords follow the buttons as exchanged.
TEST_F(ConsoleTest, PadChordsAfterTheExchange) {
    for (int i = 0; i < 60; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    // A global setting, as is SELECT below; both are put back at the end of the test.
    settings.switch_keys = true;
    select_held = true;
    // Button 0 is Y once exchanged: forward; button 14 is DOWN: a cursor key.
    console_page(1);
    EXPECT_EQ(sent(button_down(pad_up)), "");
    EXPECT_EQ(console_view_offset(), 0);
    console_page(1);
    EXPECT_EQ(sent(button_down(pad_x)), "\033[B");
    EXPECT_EQ(console_view_offset(), 0);
    settings.switch_keys = false;
    select_held = false;
}

// The console keeps none of these three combinations for itself, so the character SDL translated
// is sent: with Ctrl the control byte, with Shift alone the capital.
TEST_F(ConsoleTest, CtrlShiftChordsAreTaken) {
    const struct {
        const char* name;
        bool ctrl, shift;
        SDLKey sym;
        Uint16 unicode;
        std::string bytes;
    } rows[] = {
        {"ctrl f", true, false, SDLK_f, 0x06, "\x06"},
        {"shift k", false, true, SDLK_k, 'K', "K"},
        {"ctrl shift g", true, true, SDLK_g, 0x07, "\x07"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ctrl_active = row.ctrl;
        shift_active = row.shift;
        EXPECT_EQ(sent(key_down(row.sym, row.unicode)), row.bytes);
    }
    ctrl_active = shift_active = false;
}

// Every report in the bytes is a whole one of the normal or the SGR encoding,
// for a button the gestures make and a cell of the grid.
bool only_reports(const std::string& bytes, int rows, int cols) {
    // Walks through the bytes one report at a time. Anything between or after whole reports makes
    // it fail, while an empty string passes.
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.compare(at, 3, "\033[M") == 0 && at + 6 <= bytes.size()) {
            // Read as unsigned, since a byte above 127 would be negative as a plain char and give
            // a wrong cell.
            int code = static_cast<unsigned char>(bytes[at + 3]) - 32;
            int col = static_cast<unsigned char>(bytes[at + 4]) - 33;
            int row = static_cast<unsigned char>(bytes[at + 5]) - 33;
            // Cells count from 0 here once the offset of 33 is taken off. Above code 3 only the
            // wheel's 64 and 65 are allowed.
            if ((code > 3 && code != 64 && code != 65) || col < 0 || col >= cols || row < 0 ||
                row >= rows)
                return false;
            at += 6;
            continue;
        }
        int code, col, row;
        char end;
        int used = 0;
        // The %n gives the number of bytes read and is not counted in the return value, so a whole
        // report returns 4. SGR cells count from 1, so the bounds differ from those above.
        if (sscanf(bytes.c_str() + at, "\033[<%d;%d;%d%c%n", &code, &col, &row, &end, &used) != 4 ||
            (end != 'M' && end != 'm') || col < 1 || col > cols || row < 1 || row > rows)
            return false;
        at += static_cast<size_t>(used);
    }
    return true;
}

// Touches anywhere, releases without presses, jumps faster than any loop,
// wheels, mode changes and switches of the font in between.
TEST_F(ConsoleTest, RandomTouchesGiveOnlyWholeReports) {
    std::mt19937 random(5);
    // From -400 to 799, well past the 320 by 240 screen on all sides.
    auto coordinate = [&] { return static_cast<int>(random() % 1200) - 400; };
    for (int i = 0; i < 60; ++i)
        feed("L" + std::to_string(i) + "\r\n");
    long long now = 0;
    int reporting_steps = 0, paged_steps = 0;
    for (int step = 0; step < 3000; ++step) {
        // Time goes on by up to 399 ms a step and never back, so quick taps, holds and long pauses
        // all come up.
        now += random() % 400;
        switch (random() % 10) {
        case 0:
        case 1:
            touch_press(coordinate(), coordinate(), now);
            break;
        case 2:
        case 3:
            touch_move(coordinate(), coordinate(), now);
            break;
        case 4:
            touch_release(now);
            break;
        case 5:
            touch_update(now);
            break;
        case 6:
            touch_wheel(static_cast<int>(random() % 7) - 3, coordinate(), coordinate());
            break;
        case 7:
            touch_sample(random() % 2 == 0, coordinate(), coordinate(), now);
            break;
        case 8: {
            // Text output is among the modes, so the view also returns to the live screen and the
            // scrollback grows while a touch may be in progress.
            static const char* const modes[] = {"\033[?1000h", "\033[?1000l", "\033[?1002h",
                                                "\033[?1006h", "\033[?1006l", "\r\nout\r\n"};
            feed(modes[random() % 6]);
            break;
        }
        default:
            // One in eight of these steps sets the font anew, with the keyboard kept. A touch
            // begun in one grid can then go on in another.
            if (random() % 8 == 0)
                set_text_area(1 + static_cast<int>(random() % 2), true);
            break;
        }
        // The limits are read from term_rows and term_cols each time, because the grid may have
        // changed in this very step.
        ASSERT_GE(console_view_offset(), 0);
        ASSERT_LE(console_view_offset(), console_scrollback_count());
        ASSERT_GE(cursor_pos, 0);
        ASSERT_LT(cursor_pos, term_rows * term_cols);
        ASSERT_TRUE(only_reports(pending_output, term_rows, term_cols))
            << "step " << step << ": " << pending_output;
        // Counted so that the test cannot pass by having made no reports or by never having left
        // the live screen.
        reporting_steps += !pending_output.empty();
        paged_steps += console_view_offset() > 0;
        pending_output.clear();
    }
    // Ends a touch that may still be down, so it does not run into the next test.
    touch_release(now);
    // Both kinds of gesture came up.
    EXPECT_GT(reporting_steps, 0);
    EXPECT_GT(paged_steps, 0);
    // Nothing was drawn over the keyboard's rows.
    EXPECT_TRUE(rect_is(screen_surface, 0, 210, 320, 30, 0));
}

// Seeds of the fuzz corpus that once crashed the program or stopped its
// restart from working: control sequences the library opened where the filter
// did not foresee it, with more parameters than it held, and C1 characters
// followed by an erase. In the fuzz target's form: a set-up byte (bit 0 the 4x6
// font, bit 1 no on-screen keyboard), then chunks of a length byte and that
// many bytes, one terminal_write each.
const char* const crashing_seeds[] = {
    "console_intermediates_before_csi",        "console_high_bytes_after_esc",
    "console_esc_esc_high_byte_csi_144475f9",  "console_esc_esc_high_byte_csi_2bf5d1fd",
    "console_esc_esc_high_byte_csi_93de655e",  "console_esc_esc_high_byte_csi_c7f5c27c",
    "console_long_intermediates_csi_3820d21d", "console_c1_characters_then_erase",
    "console_unknown_status_request",
};

// No display fixture, because the first byte of each stored input decides which font and keyboard
// to set up.
class ConsoleCrashingSeeds : public ::testing::TestWithParam<const char*> {};

TEST_P(ConsoleCrashingSeeds, TheRestartStillWorks) {
#ifndef DRAVILUNE_VTERM_PATCHED
    // Skipping ends the test here, so the inputs are not given to a library that cannot take them.
    GTEST_SKIP() << "libvterm is the installed one, without the patches these inputs need";
#endif
    std::ifstream file(std::string(DRAVILUNE_SOURCE_DIR) + "/tests/fuzz/corpus/terminal_write/" +
                           GetParam(),
                       std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, and this makes it a failure instead of a replay
    // of nothing. One byte alone would be only the set-up.
    ASSERT_GT(input.size(), 1u) << GetParam();
    unsigned char setup = static_cast<unsigned char>(input[0]);
    // A set-up byte of 3, for example, gives the 4x6 font without the keyboard.
    setup_display((setup & 1) ? 2 : 1, (setup & 2) == 0);
    console_start(50);
    for (size_t at = 1; at < input.size();) {
        size_t length = static_cast<unsigned char>(input[at++]);
        // The length byte may promise more than the file still has, so the last chunk is cut to
        // what is left.
        length = std::min(length, input.size() - at);
        terminal_write(input.data() + at, static_cast<int>(length));
        at += length;
    }
    // The cancel byte ends whatever sequence the input left open, so the ESC c after it is read as
    // a reset.
    feed("\030\033c");
    feed("\033[5;7H");
    // Uses term_cols because the width depends on the font the input chose.
    EXPECT_EQ(cursor_pos, 4 * term_cols + 6);
    feed("x");
    EXPECT_EQ(console_cell(4, 6).glyph, 'x');
    console_stop();
    pending_output.clear();
    teardown_display();
}

// The stored names consist of letters, digits and underscores, so they serve as test names
// unchanged and a failure names its input.
INSTANTIATE_TEST_SUITE_P(Fuzzing, ConsoleCrashingSeeds, ::testing::ValuesIn(crashing_seeds),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
