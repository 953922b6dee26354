// Where the view is in the scrollback, drawn over the text.
#include "console/view_indicator.h"

#include <algorithm>
#include <vector>

#include "screen/terminal.h"

namespace {

// The box the indicator covers on the screen, and the view it was drawn for
// (lines back and held; 0 lines back: none shown).
int shown_x = 0, shown_y = 0, shown_w = 0, shown_h = 0;
// Setting shown_back to 0 forces a redraw, because view_indicator_show compares it only with a
// positive lines_back.
int shown_back = 0, shown_held = 0;
bool drawn = false;

void take_away() {
    if (!drawn)
        return;
    drawn = false;
    if (compose_pixels(shown_x, shown_y, shown_w, shown_h))
        display_update(screen_surface, shown_x, shown_y, shown_w, shown_h);
}

bool draw_bar(int lines_back, int lines_held) {
    // The bar fills the margin between the last text column and the right edge at 320.
    int x = term_cols * cell_width;
    int top = 0, bottom = 0;
    view_indicator_bar(lines_back, lines_held, term_rows, text_height, &top, &bottom);
    if (!lock_surface(screen_surface))
        return false;
    if (screen_surface->pixels != nullptr) {
        for (int y = top; y < bottom; ++y) {
            // pitch counts bytes, so the row is found through a byte pointer before it is read as
            // 16-bit pixels.
            Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(screen_surface->pixels) +
                                                    y * screen_surface->pitch);
            for (int i = x; i < 320; ++i)
                row[i] = static_cast<Uint16>(default_fg);
        }
    }
    unlock_surface(screen_surface);
    // The box is the full height of the strip, not just top to bottom, so taking the bar away
    // recomposes the whole margin.
    shown_x = x, shown_y = 0, shown_w = 320 - x, shown_h = text_height;
    return true;
}

bool draw_label(int lines_back) {
    std::string label = view_indicator_label(lines_back);
    int w = static_cast<int>(label.size()) * cell_width;
    int x = term_cols * cell_width - w;
    std::vector<GlyphPaint> paint;
    Uint16 on = static_cast<Uint16>(default_bg), off = static_cast<Uint16>(default_fg);
    for (char c : label)
        paint.push_back(
            GlyphPaint{font_table + static_cast<unsigned char>(c) * glyph_stride, on, off, false});
    if (!write_glyphs(screen_surface, x, 0, paint.data(), static_cast<int>(paint.size()),
                      cell_width, cell_height))
        return false;
    shown_x = x, shown_y = 0, shown_w = w, shown_h = cell_height;
    return true;
}

} // namespace

std::string view_indicator_label(int lines_back) {
    if (lines_back <= 0)
        return "";
    return "-" + std::to_string(lines_back);
}

void view_indicator_bar(int lines_back, int lines_held, int rows, int height, int* top,
                        int* bottom) {
    long long total = std::max(lines_held, 0) + std::max(rows, 1);
    // The bar's height stands for held lines plus screen rows. With 75 held, 25 rows, height 200
    // and 25 back, first is 50 of 100, giving 100 to 150. Paging past the oldest line counts as
    // the top. The 64-bit type keeps the products with height from overflowing.
    long long first = std::max(lines_held - lines_back, 0);
    *top = static_cast<int>(first * height / total);
    *bottom = static_cast<int>((first + rows) * height / total);
    // Never thinner than two pixels, nor past the area.
    *bottom = std::min(std::max(*bottom, *top + 2), height);
    *top = std::min(*top, *bottom - 2);
}

void view_indicator_show(int lines_back, int lines_held) {
    if (!display_live())
        return;
    if (lines_back <= 0) {
        take_away();
        return;
    }
    if (drawn && lines_back == shown_back && lines_held == shown_held)
        return;
    // The old box goes first because the new one may be smaller: "-9" would leave a piece of "-10"
    // beside it.
    take_away();
    // 53 columns of 6 pixels end at 318 and leave just enough for a bar; 80 columns of 4 fill all
    // 320, so the label is drawn over the text instead.
    bool margin = 320 - term_cols * cell_width >= 2;
    // After a failed draw, drawn is still false, so the next call tries again even for the same
    // view.
    if (!(margin ? draw_bar(lines_back, lines_held) : draw_label(lines_back)))
        return;
    drawn = true;
    shown_back = lines_back, shown_held = lines_held;
    display_update(screen_surface, shown_x, shown_y, shown_w, shown_h);
}

void view_indicator_composed_over(int x, int y, int w, int h) {
    // Boxes that only touch do not overlap: text ending at x 300 leaves a bar starting at 300
    // alone. drawn stays true, so the next show still clears the old box before painting.
    if (drawn && x < shown_x + shown_w && shown_x < x + w && y < shown_y + shown_h &&
        shown_y < y + h)
        shown_back = 0; // drawn again at the next show
}
