// The built-in interpreter's cursor movement, scrolling and editing of the text layer.
#include "interp/editing.h"

#include <cstring>

#include "screen/layer_scroll.h"
#include "screen/terminal.h"

// Edits the 16-bit pixels of text_surface and moves the cursor over it, then brings the changed
// part to the screen. The cursor is one cell index, row times term_cols plus column, which each
// function splits by division when it needs the two. Most position changes end in move_cursor,
// which keeps the index inside the text area and scrolls when it runs past the bottom. Code that
// shifts pixels in place calls layer_settle and takes the cursor's underline away first.
static inline Uint8* layer_row(int text_row) {
    return static_cast<Uint8*>(text_surface->pixels) + text_row * cell_height * text_surface->pitch;
}

// Changes the text layer alone; the caller composes the area. An empty or negative size has to
// stop here, as -1 would become 65535 in the Uint16 fields.
static void fill_layer(int x, int y, int w, int h) {
    if (text_surface == nullptr || w <= 0 || h <= 0)
        return;
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    SDL_FillRect(text_surface, &r, static_cast<Uint16>(current_bg));
}

// Moves the text up by k rows (1 <= k <= term_rows) and blanks the rows brought in.
static void scroll_up(int k) {
    if (text_surface == nullptr)
        return;
    layer_scroll_up(k, static_cast<Uint16>(current_bg));
    // Every row has moved, so the whole text area is composed.
    compose_rect(0, 0, screen_width, text_height);
}

void move_cursor(int delta) {
    // Worked out in long long, so that a far move can't overflow before it is brought into range.
    long long pos = static_cast<long long>(cursor_pos) + delta;
    long long row = pos / term_cols;
    erase_cursor();
    if (row >= term_rows) {
        // Scrolls just enough to bring the target into the last row and keeps its column: three
        // rows past the last one gives n = 3. Beyond term_rows the text is blank anyway, so the
        // scroll stops there.
        long long n = row - term_rows + 1;
        pos -= n * term_cols;
        scroll_up(n < term_rows ? static_cast<int>(n) : term_rows);
    }
    // A move above the top goes to the first cell, whatever the column was.
    if (pos < 0)
        pos = 0;
    cursor_pos = static_cast<int>(pos);
    draw_cursor();
}

void print_run(const unsigned char* glyphs, int count) {
    erase_cursor();
    int row = cursor_pos / term_cols;
    int col = cursor_pos % term_cols;
    const Uint16 on = static_cast<Uint16>(reverse_video ? current_bg : current_fg);
    const Uint16 off = static_cast<Uint16>(reverse_video ? current_fg : current_bg);
    // The part of the run in one row goes in at once.
    // The built-in mode keeps the classic screen.
    GlyphPaint row_run[classic_screen_width];
    for (int i = 0; i < count;) {
        int n = count - i < term_cols - col ? count - i : term_cols - col;
        if (text_surface != nullptr) {
            for (int k = 0; k < n; ++k)
                row_run[k] = GlyphPaint{font_table + glyphs[i + k] * glyph_stride, on, off, false};
            if (row != term_rows - 1)
                layer_settle();
            if (write_glyphs(text_surface, col * cell_width, row * cell_height, row_run, n,
                             cell_width, cell_height))
                compose_rect(col * cell_width, row * cell_height, n * cell_width, cell_height);
        }
        i += n;
        col += n;
        if (col == term_cols) {
            col = 0;
            if (++row == term_rows) {
                row = term_rows - 1;
                scroll_up(1);
            }
        }
    }
    cursor_pos = row * term_cols + col;
    draw_cursor();
}

void carriage_return() {
    cursor_pos = term_cols * (cursor_pos / term_cols);
}

void cursor_tab() {
    int c = cursor_pos % term_cols;
    // Goes to the next multiple of 8: from column 3 it moves 5, from column 8 a full 8. Near the
    // right edge the move can run on into the next row.
    move_cursor(8 - (c % 8));
}

void set_column(int p) {
    cursor_pos = term_cols * (cursor_pos / term_cols) + p - 1;
    // Columns count from 1. The move by 0 brings a result outside the text area back in, by
    // scrolling or by going to the first cell, and redraws the cursor.
    move_cursor(0);
}

void set_row(int p) {
    cursor_pos = term_cols * (p - 1) + (cursor_pos % term_cols);
    move_cursor(0);
}

void set_position(int p1, int p2) {
    cursor_pos = term_cols * (p1 - 1) + p2 - 1;
    move_cursor(0);
}

// Shifts the span of the cursor row right (open) or left (close) by n cells.
static void shift_row(int n, bool open) {
    layer_settle();
    erase_cursor();
    int row = cursor_pos / term_cols;
    int c = cursor_pos % term_cols;
    int rest = term_cols - c;
    // Held between 0 and rest, or the unsigned span below would wrap.
    if (n > rest)
        n = rest;
    if (n < 0)
        n = 0;
    if (text_surface == nullptr)
        return;
    if (lock_surface(text_surface)) {
        // With 10 cells left and n = 3, seven cells move and three are blanked: those at the
        // cursor when opening, the last of the row when closing. The two ranges overlap, hence
        // memmove.
        size_t span = static_cast<size_t>(rest - n) * cell_width * 2;
        for (int y = 0; y < cell_height; ++y) {
            Uint8* line = static_cast<Uint8*>(text_surface->pixels) +
                          (row * cell_height + y) * text_surface->pitch;
            Uint8* at = line + c * cell_width * 2;
            Uint8* beyond = line + (c + n) * cell_width * 2;
            if (open)
                memmove(beyond, at, span);
            else
                memmove(at, beyond, span);
        }
        // Unlocked before the fill and the composing, as SDL wants no blits on a locked surface.
        unlock_surface(text_surface);
    }
    int blank_col = open ? c : term_cols - n;
    fill_layer(blank_col * cell_width, row * cell_height, n * cell_width, cell_height);
    compose_rect(c * cell_width, row * cell_height, screen_width - c * cell_width, cell_height);
}

void insert_chars(int n) {
    shift_row(n, true);
}

void delete_chars(int n) {
    shift_row(n, false);
}

void insert_line() {
    int row = cursor_pos / term_cols;
    layer_settle();
    erase_cursor();
    if (text_surface != nullptr) {
        if (lock_surface(text_surface)) {
            size_t row_bytes = static_cast<size_t>(cell_height) * text_surface->pitch;
            // The last row falls out. With the cursor in the last row the size is 0, and that row
            // is just blanked.
            memmove(layer_row(row + 1), layer_row(row), (term_rows - row - 1) * row_bytes);
            unlock_surface(text_surface);
        }
        fill_layer(0, row * cell_height, screen_width, cell_height);
        compose_rect(0, row * cell_height, screen_width, (term_rows - row) * cell_height);
    }
    draw_cursor();
}

// erase_cell is given the screen as well as the layer, so no compose_rect follows.
static void erase_row_from(int row, int col) {
    for (int c = col; c < term_cols; ++c)
        erase_cell(screen_surface, background_surface, text_surface, row, c, current_bg);
}

void erase_line_end() {
    erase_row_from(cursor_pos / term_cols, cursor_pos % term_cols);
}

void erase_display_end() {
    erase_line_end();
    for (int row = cursor_pos / term_cols + 1; row < term_rows; ++row)
        erase_row_from(row, 0);
}
