#include <gtest/gtest.h>

#include "interp/editing.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

// Each row starts with a distinct letter so moved rows can be recognised.
void fill_rows() {
    // Writes column 0 alone and leaves the other cells as they were. Since the last cell is not
    // printed to, filling scrolls nothing.
    for (int r = 0; r < term_rows; ++r) {
        cursor_pos = r * term_cols;
        feed(std::string(1, static_cast<char>('A' + r % 26)));
    }
}

// The whole cell must have the one colour, so a leftover glyph and a wrong background both fail.
bool cell_blank(int row, int col, Uint16 colour = 0) {
    return rect_is(text_surface, col * cell_width, row * cell_height, cell_width, cell_height,
                   colour);
}

class EditingTest : public ::testing::Test {
  protected:
    void SetUp() override { setup_display(); }
    void TearDown() override { teardown_display(); }
};

// Movement is plain addition on the index: 3 * 53 - 1 = 158 is row 2, column 52. Results below 0
// are held at 0.
TEST_F(EditingTest, MovesFollowTheLinearPosition) {
    struct {
        int start;
        int delta;
        int expected;
    } cases[] = {
        {3 * 53, -1, 2 * 53 + 52}, // backspace at column 0 goes to the row above
        {0, -1, 0},                // stays at the top-left
        {10, -53, 0},              // up from the top row
        {5, -1000000, 0},          // far above the top
        {2 * 53 + 52, 1, 3 * 53},  // right from the last column
        {7, 0, 7},
    };
    for (const auto& c : cases) {
        cursor_pos = c.start;
        move_cursor(c.delta);
        EXPECT_EQ(cursor_pos, c.expected) << c.start << " by " << c.delta;
        // The underline must follow even when the cursor did not move, as with a delta of 0.
        EXPECT_EQ(cursor_drawn_at, cursor_pos);
    }
}

// Columns and rows count from 1 here and are not cut to the row: column 60 is index 59, which is
// row 1, column 6. Column 0 lands one cell before the row, and in row 0 that is held at 0. A tab
// from 50 goes to 56, column 3 of the next row.
TEST_F(EditingTest, TabStopsAndPositioning) {
    struct {
        const char* what;
        int start;
        void (*op)();
        int expected;
    } cases[] = {
        {"tab from 0", 0, cursor_tab, 8},
        {"tab from 5", 5, cursor_tab, 8},
        {"tab from 8", 8, cursor_tab, 16},
        {"tab from 50 wraps", 50, cursor_tab, 53 + 3},
        {"cr", 2 * 53 + 40, carriage_return, 2 * 53},
        {"column 0 in row 4", 4 * 53 + 9, [] { set_column(0); }, 3 * 53 + 52},
        {"column 0 in row 0", 9, [] { set_column(0); }, 0},
        {"column 60 runs on", 0, [] { set_column(60); }, 53 + 6},
        {"row 3 keeps column", 7, [] { set_row(3); }, 2 * 53 + 7},
        {"row 0", 2 * 53 + 7, [] { set_row(0); }, 0},
        {"position 5;1", 99, [] { set_position(5, 1); }, 4 * 53},
        {"position 1;60", 0, [] { set_position(1, 60); }, 53 + 6},
        {"position 0;0", 99, [] { set_position(0, 0); }, 0},
    };
    for (const auto& c : cases) {
        cursor_pos = c.start;
        c.op();
        EXPECT_EQ(cursor_pos, c.expected) << c.what;
    }
}

TEST_F(EditingTest, LineFeedAtTheBottomScrollsWithTheCurrentBackground) {
    fill_rows();
    current_bg = 0xf800;
    cursor_pos = (term_rows - 1) * term_cols + 5;
    move_cursor(term_cols);
    EXPECT_EQ(cursor_pos, (term_rows - 1) * term_cols + 5);
    EXPECT_TRUE(cell_shows(0, 0, 'B'));
    EXPECT_TRUE(cell_shows(term_rows - 2, 0, 'A' + (term_rows - 1) % 26));
    // The fill covers all 320 pixels, including the two right of the last cell, as 53 columns of 6
    // end at 318.
    EXPECT_TRUE(rect_is(text_surface, 0, (term_rows - 1) * 10, 320, 10, 0xf800));
    // Reads the screen rather than the text layer, to show that the scroll was composed too.
    EXPECT_EQ(pixel_at(screen_surface, 100, 205), 0xf800);
}

// Rows moved past the bottom become the scroll distance, while the cursor stays in the last row
// and keeps its column. Five rows too far bring F to the top. Row term_rows + 6 counts from 1, so
// it lies six rows beyond the last one and brings G.
TEST_F(EditingTest, OvershootScrollsByItsSizeAndBlanksBeyondTheScreen) {
    fill_rows();
    cursor_pos = (term_rows - 1) * term_cols + 2;
    move_cursor(5 * term_cols);
    EXPECT_TRUE(cell_shows(0, 0, 'F'));
    EXPECT_EQ(cursor_pos, (term_rows - 1) * term_cols + 2);

    move_cursor(100 * term_cols);
    EXPECT_TRUE(rect_is(text_surface, 0, 0, 320, text_height, 0));
    EXPECT_EQ(cursor_pos, (term_rows - 1) * term_cols + 2);

    fill_rows();
    cursor_pos = 3;
    set_position(term_rows + 6, 1);
    EXPECT_TRUE(cell_shows(0, 0, 'G'));
    EXPECT_EQ(cursor_pos, (term_rows - 1) * term_cols);
}

TEST_F(EditingTest, PrintingIntoTheLastCellScrollsAtOnce) {
    fill_rows();
    // The z takes the final index and the cursor steps beyond the screen. The scroll comes right
    // then, not with the next character, so z is already one row higher.
    cursor_pos = term_rows * term_cols - 1;
    feed("z");
    EXPECT_EQ(cursor_pos, (term_rows - 1) * term_cols);
    EXPECT_TRUE(cell_shows(term_rows - 2, term_cols - 1, 'z'));
}

TEST_F(EditingTest, InsertAndDeleteCharacters) {
    feed("abcdef");
    cursor_pos = 2;
    current_bg = 0x001f;
    insert_chars(2);
    EXPECT_EQ(cursor_pos, 2);
    EXPECT_TRUE(cell_shows(0, 1, 'b'));
    EXPECT_TRUE(cell_blank(0, 2, 0x001f));
    EXPECT_TRUE(cell_blank(0, 3, 0x001f));
    EXPECT_TRUE(cell_shows(0, 4, 'c'));
    EXPECT_TRUE(cell_shows(0, 7, 'f'));
    EXPECT_EQ(cursor_drawn_at, -1) << "insertion leaves the underline off";

    // Takes out the two inserted blanks and the c, so d closes up to column 2 and three cells at
    // the row's end are filled.
    delete_chars(3);
    EXPECT_TRUE(cell_shows(0, 2, 'd'));
    EXPECT_TRUE(cell_shows(0, 4, 'f'));
    EXPECT_TRUE(cell_blank(0, term_cols - 1, 0x001f));
    EXPECT_TRUE(cell_blank(0, term_cols - 3, 0x001f));
}

// From column 50 just three cells remain, so inserting 10 clears x, y and z and spares w. An uncut
// count would reach the two pixels right of the last cell, which the final check covers.
TEST_F(EditingTest, CountsAreCutToTheRestOfTheRow) {
    cursor_pos = term_cols - 4;
    feed("wxyz");
    cursor_pos = term_cols - 3;
    insert_chars(10);
    EXPECT_TRUE(cell_shows(0, term_cols - 4, 'w'));
    for (int c = term_cols - 3; c < term_cols; ++c)
        EXPECT_TRUE(cell_blank(0, c));
    delete_chars(0); // changes nothing
    EXPECT_TRUE(cell_shows(0, term_cols - 4, 'w'));
    EXPECT_TRUE(rect_is(text_surface, 318, 0, 2, 10, 0));
}

TEST_F(EditingTest, InsertLinePushesRowsDown) {
    fill_rows();
    cursor_pos = 0;
    insert_line();
    EXPECT_TRUE(cell_blank(0, 0));
    EXPECT_TRUE(cell_shows(1, 0, 'A'));
    EXPECT_TRUE(cell_shows(term_rows - 1, 0, 'A' + (term_rows - 2) % 26));
    EXPECT_EQ(cursor_drawn_at, 0);

    // In the last row there is nothing below to push down: that row is blanked, and the rows above
    // stay.
    fill_rows();
    cursor_pos = (term_rows - 1) * term_cols + 4;
    insert_line();
    EXPECT_TRUE(cell_blank(term_rows - 1, 0));
    EXPECT_TRUE(cell_shows(term_rows - 2, 0, 'A' + (term_rows - 2) % 26));
    EXPECT_EQ(cursor_pos, (term_rows - 1) * term_cols + 4);
}

TEST_F(EditingTest, EraseToLineAndDisplayEnd) {
    fill_rows();
    cursor_pos = 2 * term_cols;
    feed("pqr");
    cursor_pos = 2 * term_cols + 1;
    current_bg = 0xf800;
    erase_line_end();
    EXPECT_TRUE(cell_shows(2, 0, 'p'));
    EXPECT_TRUE(cell_blank(2, 1, 0xf800));
    EXPECT_TRUE(cell_blank(2, term_cols - 1, 0xf800));
    EXPECT_TRUE(cell_shows(3, 0, 'D'));

    // Starts at the same cell as the line erase, because neither erase moves the cursor.
    erase_display_end();
    EXPECT_TRUE(cell_shows(1, 0, 'B'));
    EXPECT_TRUE(cell_shows(2, 0, 'p'));
    EXPECT_TRUE(cell_blank(3, 0, 0xf800));
    EXPECT_TRUE(cell_blank(term_rows - 1, term_cols - 1, 0xf800));
    EXPECT_EQ(cursor_pos, 2 * term_cols + 1);
}

} // namespace
