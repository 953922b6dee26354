// A console's view: where the library has its cursor, the cells the text
// layer shows or, hidden, would show, and the view paged into the scrollback.
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/console_render.h"

VTermPos Console::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vstate, &pos);
    pos.row = std::min(std::max(pos.row, 0), screen_rows - 1);
    pos.col = std::min(std::max(pos.col, 0), screen_cols - 1);
    return pos;
}

// What the text layer would show at a cell of the view: a kept line's cell
// while paged back, else the library's, reversed where marked.
TextCell Console::view_cell(int row, int col) {
    TextCell cell;
    if (const TextCell* kept = scrollback.line_on_view_row(row)) {
        cell = kept[col];
    } else {
        VTermScreenCell from;
        if (!vterm_screen_get_cell(vscreen, VTermPos{row - scrollback.view_offset(), col}, &from)) {
            memset(&from, 0, sizeof from);
            from.fg.type = VTERM_COLOR_DEFAULT_FG;
            from.bg.type = VTERM_COLOR_DEFAULT_BG;
        }
        PaletteInUse colours(&palette);
        cells_from_vterm(&from, 1, &cell);
    }
    int line = scrollback.line_count() - scrollback.view_offset() + row;
    if (copier.marks_active() && copier.cell_reversed(line, col))
        std::swap(cell.fg, cell.bg);
    return cell;
}

ConsoleCell Console::cell(int row, int col) {
    if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols)
        return ConsoleCell{-1, -1, -1, false};
    const TextCell c = is_drawn ? shadow_cell(row, col) : view_cell(row, col);
    return ConsoleCell{c.glyph(), c.fg, c.bg, c.underline()};
}

void Console::page(int direction) {
    int step = std::max(screen_rows / 2, 1);
    scroll(direction > 0 ? step : -step);
}

void Console::scroll(int lines) {
    if (!scrollback.page(lines) || !is_drawn)
        return;
    erase_cursor();
    redraw_view();
}
