// Two consoles at once: each keeps its own screen, cursor, scrollback, view
// and answers whatever the other is fed; only the one shown draws on the text
// layer, and a hidden one draws all of its view when it is shown.
#include "console/console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console_glyphs.h"
#include "screen/terminal.h"
#include "shell/pty.h"
#include "test_support.h"

namespace {

class ConsolePairTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        pending_output.clear();
    }
    void TearDown() override {
        pending_output.clear();
        teardown_display();
    }
};

// A console's bytes for its shell, gathered apart.
ConsoleOutput into(std::string* bytes) {
    return ConsoleOutput{[](void* user, const char* data, size_t length) {
                             static_cast<std::string*>(user)->append(data, length);
                         },
                         bytes};
}

const int rgb565_magenta = 0xf81f;

void write(Console& console, const std::string& bytes) {
    console.write(bytes.data(), static_cast<int>(bytes.size()));
}

TEST_F(ConsolePairTest, InterleavedOutputKeepsTwoIndependentScreens) {
    std::string to_shown, to_hidden;
    Console shown(100, 0, true, into(&to_shown));
    Console hidden(100, 0, false, into(&to_hidden));
    write(shown, "\033[31malpha");
    // The hidden one's colour 1 is its own.
    write(hidden, "\033]P1ff00ff\033[31m\033[5;10Hbeta");
    write(shown, "\r\nsecond\033[1;3H");
    // The hidden one goes on from beta and scrolls 14 rows off its top; then
    // a status request each.
    for (int i = 0; i < term_rows + 9; ++i)
        write(hidden, "line " + std::to_string(i) + "\r\n");
    write(shown, "\033[6n");
    write(hidden, "tail\033[6n");

    EXPECT_EQ(console_row_text(shown, 0), "alpha.......");
    EXPECT_EQ(shown.cell(0, 0).fg, console_colour(1));
    EXPECT_EQ(hidden.cell(term_rows - 1, 0).fg, rgb565_magenta);
    EXPECT_EQ(console_row_text(shown, 1), "second......");
    EXPECT_EQ(console_row_text(hidden, 0), "line.10.....");
    EXPECT_EQ(console_row_text(hidden, term_rows - 2, 8),
              "line." + std::to_string(term_rows + 8) + ".");
    EXPECT_EQ(console_row_text(hidden, term_rows - 1), "tail........");
    EXPECT_EQ(shown.cursor().row, 0);
    EXPECT_EQ(shown.cursor().col, 2);
    EXPECT_EQ(hidden.cursor().row, term_rows - 1);
    EXPECT_EQ(hidden.cursor().col, 4);
    EXPECT_EQ(shown.scrollback_count(), 0);
    // Rows 0-3, the row of beta and line 0, and lines 1 to 9.
    EXPECT_EQ(hidden.scrollback_count(), 14);
    // Each answer goes to its own console's shell, none to the program's.
    EXPECT_EQ(to_shown, "\033[1;3R");
    EXPECT_EQ(to_hidden, "\033[" + std::to_string(term_rows) + ";5R");
    EXPECT_EQ(pending_output, "");

    // The text layer and the cursor are the shown one's alone.
    EXPECT_EQ(text_in_row(0, 0, 6, console_colour(1)), "alpha ");
    EXPECT_EQ(text_in_row(term_rows - 1, 0, 6), "      ");
    EXPECT_EQ(cursor_pos, 2);

    // Paged back, the hidden one's view shows its kept lines.
    hidden.scroll(3);
    EXPECT_EQ(hidden.view_offset(), 3);
    EXPECT_EQ(console_row_text(hidden, 0), "line.7......");
    hidden.scroll(100);
    EXPECT_EQ(hidden.view_offset(), 14);
    EXPECT_EQ(console_row_text(hidden, 4, 20), ".........betaline.0.");
    EXPECT_EQ(shown.view_offset(), 0);
    EXPECT_EQ(text_in_row(0, 0, 6, console_colour(1)), "alpha ");
}

TEST_F(ConsolePairTest, AHiddenConsoleShownDrawsItsWholeViewAndTheOtherStopsDrawing) {
    std::string ignored;
    Console first(100, 0, true, into(&ignored));
    write(first, "first\033[3;4H");
    Console second(100, 16, false, into(&ignored));
    write(second, "\033[31msecond\033[m\r\n\033[4munder\033[m\033[?25l");
    // Fed while hidden, it holds nothing back for the loop to show.
    EXPECT_FALSE(second.drawing_held());
    std::vector<int> hidden_view = console_every_cell(second);

    first.hide();
    second.show();
    // What the text layer shows is what the hidden console said it would.
    EXPECT_EQ(console_every_cell(second), hidden_view);
    EXPECT_EQ(text_in_row(0, 0, 7, 0xffff & console_colour(1)), "second ");
    EXPECT_EQ(text_in_row(2, 0, 6), "      ");
    EXPECT_FALSE(cursor_visible);

    // The first, hidden now, is fed without drawing; shown again it draws
    // itself over the second's cells, its cursor back.
    write(first, "more");
    EXPECT_EQ(text_in_row(0, 0, 7, 0xffff & console_colour(1)), "second ");
    second.hide();
    first.show();
    EXPECT_EQ(text_in_row(0, 0, 7), "first  ");
    EXPECT_EQ(text_in_row(2, 0, 8), "   more ");
    EXPECT_EQ(console_row_text(first, 2), "...more.....");
    EXPECT_TRUE(cursor_visible);
    EXPECT_EQ(cursor_pos, 2 * term_cols + 7);
}

} // namespace

// The glyphs of a console's kept lines, column 0 of each that is not blank,
// oldest first.
std::vector<std::string> kept_first_glyphs(Console& console) {
    std::vector<std::string> kept;
    for (int back = console.scrollback_count(); back > 0; --back) {
        console.scroll(-console.scrollback_count());
        console.scroll(back);
        if (console.cell(0, 0).glyph != ' ')
            kept.push_back(console_glyph_hex(console.cell(0, 0).glyph));
    }
    console.scroll(-console.scrollback_count());
    return kept;
}

void push_line(Console& console, const std::string& line) {
    write(console, line + "\r\n");
    for (int i = 0; i < console.rows(); ++i)
        write(console, "\r\n");
}

class ConsolePairMarksTest : public ConsolePairTest {
  protected:
    void SetUp() override {
        ConsolePairTest::SetUp();
        console_set_repertoire(ConsoleRepertoire::WholeFont);
    }
    void TearDown() override {
        console_set_repertoire(ConsoleRepertoire::Latin1);
        ConsolePairTest::TearDown();
    }
    std::string ignored;
};

TEST_F(ConsolePairMarksTest, KeptGlyphsWithMarksSurviveAnotherConsoleLayingOthers) {
    Console first(100, 0, true, into(&ignored));
    push_line(first, "e\xcc\x81");
    const std::vector<std::string> acute = {"1020007088f880700000"};
    ASSERT_EQ(kept_first_glyphs(first), acute);
    first.hide();
    {
        Console second(100, 0, true, into(&ignored));
        push_line(second, "a\xcc\x88o\xcc\x83");
        second.hide();
    }
    first.show();
    EXPECT_EQ(kept_first_glyphs(first), acute);
}

// A console hidden while the font changes twice, and fed in between, keeps
// its lines as one shown all the while does.
TEST_F(ConsolePairMarksTest, AHiddenConsoleKeepsLinesAsAShownOneThroughFontChanges) {
    Console shown(100, 0, true, into(&ignored));
    Console hidden(100, 0, false, into(&ignored));
    for (Console* c : {&shown, &hidden})
        push_line(*c, "e\xcc\x81");
    set_geometry(2, true);
    shown.resize(term_rows, term_cols);
    for (Console* c : {&shown, &hidden})
        push_line(*c, "o\xcc\x83x");
    set_geometry(1, true);
    shown.resize(term_rows, term_cols);
    shown.hide();
    hidden.resize(term_rows, term_cols);
    hidden.show();
    std::vector<std::string> kept = kept_first_glyphs(hidden);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept, kept_first_glyphs(shown));
}
