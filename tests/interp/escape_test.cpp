#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "emulation/emulation.h"
#include "interp/escape.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

class EscapeTest : public ::testing::Test {
  protected:
    void SetUp() override { setup_display(); }
    void TearDown() override { teardown_display(); }
};

// The colours are those set by the sequences, not the ones seen: ESC [ 7 m turns reverse on and
// leaves fg white and bg black.
struct Outcome {
    int cursor;
    int fg;
    int bg;
    bool reverse;
};

struct Case {
    const char* name;
    std::string before; // written first, from a cursor at row 2, column 10
    // An octal escape takes at most three digits, so "\0337" is ESC followed by the character 7.
    // NUL needs std::string(1, '\0'), because a literal would end there and give an empty string.
    std::string input;
    Outcome expected;
};

// Index 116. One row is 53, so ESC [ 2 A gives 116 - 106 = 10, and nine rows up would be negative
// and stop at 0.
const int start = 2 * 53 + 10;
// 16-bit pixels with five bits of red at the top, six of green and five of blue.
const int white = 0xffff, black = 0, red = 0xf800, green = 0x07e0, blue = 0x001f;

// Sequence in, cursor and colours out.
const Case cases[] = {
    {"plain text advances", "", "ab", {start + 2, white, black, false}},
    {"BEL does nothing", "", "\a", {start, white, black, false}},
    {"NUL prints and advances", "", std::string(1, '\0'), {start + 1, white, black, false}},
    {"BS", "", "\b", {start - 1, white, black, false}},
    {"LF keeps the column", "", "\n", {start + 53, white, black, false}},
    {"CR", "", "\r", {2 * 53, white, black, false}},
    {"HT", "", "\t", {2 * 53 + 16, white, black, false}},
    {"ESC [ A", "", "\033[A", {start - 53, white, black, false}},
    {"ESC [ B", "", "\033[B", {start + 53, white, black, false}},
    {"ESC [ C", "", "\033[C", {start + 1, white, black, false}},
    {"ESC [ D is not recognised", "", "\033[D", {start, white, black, false}},
    {"ESC [ 1 D", "", "\033[1D", {start - 1, white, black, false}},
    {"ESC [ 3 C", "", "\033[3C", {start + 3, white, black, false}},
    {"ESC [ 0 C moves nothing", "", "\033[0C", {start, white, black, false}},
    {"ESC [ 0 A moves nothing", "", "\033[0A", {start, white, black, false}},
    {"ESC [ 2 A", "", "\033[2A", {start - 106, white, black, false}},
    {"ESC [ 9 A clamps at home", "", "\033[9A", {0, white, black, false}},
    {"ESC [ H", "", "\033[H", {0, white, black, false}},
    {"ESC [ 5 H is not recognised", "", "\033[5H", {start, white, black, false}},
    {"ESC [ 5 ; 1 H", "", "\033[5;1H", {4 * 53, white, black, false}},
    {"ESC [ 1 ; 60 H runs on", "", "\033[1;60H", {53 + 6, white, black, false}},
    {"ESC [ 0 ; 0 H", "", "\033[0;0H", {0, white, black, false}},
    {"ESC [ 20 G", "", "\033[20G", {2 * 53 + 19, white, black, false}},
    {"ESC [ 4 d", "", "\033[4d", {3 * 53 + 10, white, black, false}},
    {"ESC 7 and ESC 8", "\0337\033[H", "\0338", {start, white, black, false}},
    {"ESC 8 without ESC 7 homes", "", "\0338", {0, white, black, false}},
    {"ESC [ 31 m", "", "\033[31m", {start, red, black, false}},
    {"ESC [ 44 m", "", "\033[44m", {start, white, blue, false}},
    {"ESC [ 7 m", "", "\033[7m", {start, white, black, true}},
    {"ESC [ m changes nothing", "\033[31;42m\033[7m", "\033[m", {start, red, green, true}},
    {"ESC [ 0 m resets", "\033[31;42m\033[7m", "\033[0m", {start, white, black, false}},
    {"ESC [ 39 m and 49 m", "\033[31;42m", "\033[39m\033[49m", {start, white, black, false}},
    {"ESC [ 1 ; 31 m", "", "\033[1;31m", {start, red, black, false}},
    {"7 has no effect in the pair", "", "\033[0;7m", {start, white, black, false}},
    {"ESC [ 32 ; 41 m", "", "\033[32;41m", {start, green, red, false}},
    {"unknown SGR codes", "", "\033[38m\033[90m\033[27m", {start, white, black, false}},
    {"three parameters print the rest", "", "\033[0;1;32m", {start + 3, white, black, false}},
    {"ESC ( B prints B", "", "\033(B", {start + 1, white, black, false}},
    {"CR inside a sequence vanishes", "", "\033[1\r", {start, white, black, false}},
    {"LF inside a sequence vanishes", "", "\033[\n", {start, white, black, false}},
    {"private modes are swallowed", "", "\033[?25l\033[?1h\033[?8c", {start, white, black, false}},
    {"ESC [ ? x abandons", "", "\033[?x", {start, white, black, false}},
    {"insert mode is ignored", "", "\033[4h\033[4l", {start, white, black, false}},
    {"ESC [ r is ignored", "", "\033[1;20r", {start, white, black, false}},
    {"ESC [ 2 J keeps the cursor", "", "\033[2J", {start, white, black, false}},
    {"high bytes print", "", "\xc3\xa9", {start + 2, white, black, false}},
    {"ESC then a high byte abandons", "", "\033\xc3", {start, white, black, false}},
};

TEST_F(EscapeTest, SequencesMoveTheCursorAndSetColours) {
    for (const Case& c : cases) {
        // Needed for every case, not just the first: "ESC 8 without ESC 7" expects home, but the
        // case before it has saved a position. Colours and reverse would carry over as well.
        setup_display();
        cursor_pos = start;
        feed(c.before);
        feed(c.input);
        const Outcome& want = c.expected;
        EXPECT_EQ(cursor_pos, want.cursor) << c.name;
        EXPECT_EQ(current_fg, want.fg) << c.name;
        EXPECT_EQ(current_bg, want.bg) << c.name;
        EXPECT_EQ(reverse_video != 0, want.reverse) << c.name;
        // These two hold for every case: whether a sequence was carried out, swallowed or
        // abandoned, the next byte must be read as ordinary text.
        EXPECT_EQ(in_escape, 0) << c.name;
        EXPECT_EQ(escape_state, Escape) << c.name;
    }
}

// Output can arrive in pieces, so the parser has to keep its state between calls. Every cut that
// leaves two non-empty halves is tried. The X goes to row 1, column 4 in red on green, and the
// cursor then moves from column 5 back to column 2.
TEST_F(EscapeTest, SplitSequencesActAsIfWhole) {
    const std::string whole = "ab\033[2;5H\033[31;42mX\033[3D";
    setup_display();
    feed(whole);
    int cursor = cursor_pos, fg = current_fg, bg = current_bg;
    std::string picture = cell_picture(1, 4, red, green);
    for (size_t split = 1; split < whole.size(); ++split) {
        setup_display();
        feed(whole.substr(0, split));
        feed(whole.substr(split));
        EXPECT_EQ(cursor_pos, cursor) << "split at " << split;
        EXPECT_EQ(current_fg, fg);
        EXPECT_EQ(current_bg, bg);
        EXPECT_EQ(cell_picture(1, 4, red, green), picture) << "split at " << split;
    }
}

// The second semicolon ends the sequence without effect, so the text that follows is in the
// default colours, as a lone 3 on a new display is.
TEST_F(EscapeTest, ThreeParameterSgrPrintsItsTail) {
    feed("\033[0;1;32m");
    // "32m" is printed as text at columns 0-2.
    std::string three = cell_picture(0, 0, white, black);
    setup_display();
    feed("3");
    EXPECT_EQ(three, cell_picture(0, 0, white, black));
}

TEST_F(EscapeTest, ClearScreenPairAndPartialErases) {
    // The last x lands in the final cell and scrolls the text up a row, so the bottom row is
    // empty. The checks below look at rows 0 to 5, which are full.
    for (int r = 0; r < term_rows; ++r)
        feed(std::string(term_cols, 'x'));
    // Column 3 starts at pixel 18 and row 5 at pixel 50, which gives the rectangles below: the
    // cell at 12 is left of the cursor, and the erase runs from 18 to the right edge at 320.
    cursor_pos = 5 * term_cols + 3;
    feed("\033[1K\033[2K");
    EXPECT_FALSE(rect_is(text_surface, 18, 50, 6, 10, black)) << "1 K and 2 K change nothing";
    feed("\033[J");
    EXPECT_FALSE(rect_is(text_surface, 12, 50, 6, 10, black)) << "left of the cursor stays";
    EXPECT_TRUE(rect_is(text_surface, 18, 50, 320 - 18, 10, black));
    EXPECT_TRUE(rect_is(text_surface, 0, 60, 320, text_height - 60, black));
    EXPECT_FALSE(rect_is(text_surface, 0, 0, 320, 50, black));
    feed("\033[H\033[J");
    EXPECT_TRUE(rect_is(text_surface, 0, 0, 320, text_height, black));
}

// The carriage return puts the cursor on a. One blank is inserted before it, then two deletions
// take the blank and the a, which leaves b in column 0.
TEST_F(EscapeTest, InsertAndDeleteThroughSequences) {
    feed("abc\r");
    feed("\033[@");
    EXPECT_TRUE(rect_is(text_surface, 0, 0, 6, 10, black));
    feed("\033[P\033[P");
    std::string b_now = cell_picture(0, 0, white, black);
    setup_display();
    feed("b");
    EXPECT_EQ(b_now, cell_picture(0, 0, white, black));
}

TEST_F(EscapeTest, LineInsertionOnlyWithoutParameter) {
    feed("top\r");
    feed("\033[3L");
    EXPECT_FALSE(rect_is(text_surface, 0, 0, 6, 10, black)) << "ESC [ 3 L does nothing";
    feed("\033[L");
    EXPECT_TRUE(rect_is(text_surface, 0, 0, 320, 10, black));
    EXPECT_FALSE(rect_is(text_surface, 0, 10, 6, 10, black));
}

// DEL clears the cell before the cursor but does not step back: after "ab" the b is gone and the
// cursor is still at 2.
TEST_F(EscapeTest, DelErasesTheCellBeforeTheCursorAndStops) {
    feed("ab");
    feed("\x7f");
    EXPECT_EQ(cursor_pos, 2);
    EXPECT_TRUE(rect_is(text_surface, 6, 0, 6, 10, black));
    EXPECT_FALSE(rect_is(text_surface, 0, 0, 6, 10, black));
    cursor_pos = 0;
    feed("\x7f");
    EXPECT_EQ(cursor_pos, 0);
    EXPECT_FALSE(rect_is(text_surface, 0, 0, 6, 10, black)) << "nothing before the top-left";
    cursor_pos = term_cols; // column 0 of row 1: erases the last cell of row 0
    // One back again, to the last cell of row 0. The q is printed there and carries the cursor to
    // row 1, so the DEL has to reach across the row boundary.
    cursor_pos -= 1;
    feed("q");
    feed("\x7f");
    EXPECT_TRUE(rect_is(text_surface, (term_cols - 1) * 6, 0, 6, 10, black));
}

// The numbers have more digits than an int can hold. For B and A the end is exact: the last row
// and home. 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits; for it and the edits after it,
// only a cursor inside the text area is asked.
TEST_F(EscapeTest, HugeParametersSaturate) {
    feed("\033[99999999999999999999B");
    EXPECT_EQ(cursor_pos, (term_rows - 1) * term_cols);
    feed("\033[99999999999999999999A");
    EXPECT_EQ(cursor_pos, 0);
    feed("\033[4294967297;4294967297H");
    EXPECT_GE(cursor_pos, 0);
    EXPECT_LT(cursor_pos, term_rows * term_cols);
    feed("\033[99999999999@\033[99999999999P\033[99999999999G\033[99999999999d");
    EXPECT_GE(cursor_pos, 0);
    EXPECT_LT(cursor_pos, term_rows * term_cols);
}

// Any byte stream keeps the cursor in the text area (run under the sanitizers
// this also shows that nothing is written outside a surface).
TEST_F(EscapeTest, RandomStreamsStayInside) {
    // Both fonts, with and without the keyboard, give four sizes of text area. Each has its own
    // fixed seed, 1244 to 1255, so a failure can be repeated.
    for (int font = 1; font <= 2; ++font) {
        for (int keyboard = 0; keyboard <= 1; ++keyboard) {
            setup_display(font, keyboard != 0);
            std::mt19937 rng(1234 + font * 10 + keyboard);
            std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
            const char* specials = "\033[;?0123456789@ABCDGHJKLPdhlmr78\n\r\t\b\x7f";
            std::string stream;
            for (int i = 0; i < 60000; ++i) {
                // About half the rounds add a byte that means something to the parser, one in ten
                // an ESC [ with a number, and the rest any byte at all. With a 64-bit long the
                // number goes up to 10,200,000,000, far past an int.
                int p = pick(rng);
                if (p < 5)
                    stream += specials[byte(rng) % strlen(specials)];
                else if (p < 6)
                    stream += "\033[" + std::to_string(byte(rng) * 40000000L);
                else
                    stream += static_cast<char>(byte(rng));
            }
            // Pieces of 509 bytes cut sequences wherever they happen to fall. Checking after each
            // piece narrows a failure down to those bytes.
            for (size_t at = 0; at < stream.size(); at += 509) {
                feed(stream.substr(at, 509));
                ASSERT_GE(cursor_pos, 0);
                ASSERT_LT(cursor_pos, term_rows * term_cols);
                // The saved position is checked too, because ESC 8 makes it the cursor.
                ASSERT_GE(saved_cursor_pos, 0);
                ASSERT_LT(saved_cursor_pos, term_rows * term_cols);
            }
        }
    }
}

} // namespace
