// Where the view is in the scrollback: the bar's rows, the label, and both
// drawn over the text while paged back and gone on the live screen.
#include "console/view_indicator.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "shell/pty.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

TEST(ViewIndicator, TheBarIsTheViewsShareOfTheLines) {
    const struct {
        int back, held, rows, height, top, bottom;
    } cases[] = {
        {21, 21, 21, 210, 0, 105},     // the oldest screenful of two
        {10, 21, 21, 210, 55, 160},    // partly back
        {1000, 1000, 21, 210, 0, 4},   // the oldest screenful of many
        {10000, 10000, 21, 210, 0, 2}, // a thin bar is two pixels at least
        {1, 1000, 21, 210, 205, 209},  // a line back, at the bottom
        {5, 5, 40, 240, 0, 213},       // 4x6 rows
    };
    for (const auto& c : cases) {
        int top = -1, bottom = -1;
        view_indicator_bar(c.back, c.held, c.rows, c.height, &top, &bottom);
        EXPECT_EQ(top, c.top) << c.back << " of " << c.held;
        EXPECT_EQ(bottom, c.bottom) << c.back << " of " << c.held;
    }
    EXPECT_EQ(view_indicator_label(0), "");
    EXPECT_EQ(view_indicator_label(37), "-37");
}

class ViewIndicatorTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        setup_display(GetParam());
        console_start(1000);
        for (int i = 0; i < 80; ++i)
            feed("line " + std::to_string(i) + "\r\n");
        pending_output.clear();
    }
    void TearDown() override {
        console_stop();
        pending_output.clear();
        teardown_display();
    }
};

// The pixels right of the text (6x10) or over its top right corner (4x6) in white.
int white_pixels() {
    bool margin = term_cols * cell_width < 320;
    int x0 = margin ? term_cols * cell_width : 320 - 3 * cell_width;
    int h = margin ? text_height : cell_height;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = x0; x < 320; ++x)
            n += pixel_at(screen_surface, x, y) == 0xffff;
    return n;
}

TEST_P(ViewIndicatorTest, ShownWhilePagedBackGoneOnTheLiveScreen) {
    EXPECT_EQ(white_pixels(), 0);
    console_scroll(30);
    int paged = white_pixels();
    EXPECT_GT(paged, 0);
    if (GetParam() == 1) {
        // The bar's rows in the margin: 30 lines back of 60 held, 21 rows.
        int top = 0, bottom = 0;
        view_indicator_bar(30, console_scrollback_count(), term_rows, text_height, &top, &bottom);
        EXPECT_EQ(pixel_at(screen_surface, 318, top), 0xffff);
        EXPECT_EQ(pixel_at(screen_surface, 319, bottom - 1), 0xffff);
        EXPECT_EQ(pixel_at(screen_surface, 318, bottom), 0);
        EXPECT_EQ(paged, 2 * (bottom - top));
    }
    console_scroll(5);
    EXPECT_GT(white_pixels(), 0) << "moved with the view";
    feed("x"); // output: back to the live screen
    EXPECT_EQ(console_view_offset(), 0);
    EXPECT_EQ(white_pixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ViewIndicatorTest, ::testing::Values(1, 2));

} // namespace
