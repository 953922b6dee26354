// Selecting, copying and pasting on the console emulation's screen and scrollback.
#include "console/console_copy.h"

#include <string>

#include "console/clipboard.h"
#include "console/console_glyphs.h"
#include "console/console_selection.h"

namespace {

const CopyHost* host = nullptr;
// The highlight changed cells to be drawn again.
bool marked = false;
// The library's output is taken aside while the paste mode is asked of it.
bool probing = false;
std::string probed;

int first_view_line() {
    return host->scrollback->line_count() - host->scrollback->view_offset();
}

int view_rows() {
    return *host->rows;
}

// The characters of a line: a kept line's from its glyphs, a screen line's
// as the library has them.
SelectionLine line_cells(int line) {
    const int cols = *host->cols;
    SelectionLine cells(static_cast<size_t>(cols));
    int kept = host->scrollback->line_count();
    if (line < 0 || line >= kept + *host->rows)
        return cells;
    if (line < kept) {
        const TextCell* cell = host->scrollback->kept_line(line);
        for (int c = 0; c < cols && cell != nullptr; ++c) {
            uint32_t marks[3] = {0, 0, 0};
            uint32_t cp = console_glyph_code_point(cell[c].glyph(), marks);
            std::u32string& out = cells[static_cast<size_t>(c)];
            out.assign(1, cp == 0 ? 0xFFFD : cp);
            for (uint32_t mark : marks)
                if (mark != 0)
                    out += mark;
        }
        return cells;
    }
    for (int c = 0; c < cols; ++c) {
        VTermScreenCell cell;
        std::u32string& out = cells[static_cast<size_t>(c)];
        if (!vterm_screen_get_cell(host->screen, VTermPos{line - kept, c}, &cell)) {
            out.assign(1, U' ');
            continue;
        }
        if (cell.chars[0] == wide_right_half)
            continue;
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            out += cell.chars[i];
        if (out.empty())
            out.assign(1, U' ');
    }
    return cells;
}

// Only marked here: this may be called while the library writes.
void view_rows_changed(int from, int to) {
    shadow_mark_damaged(from, to + 1, 0, *host->cols);
    marked = true;
}

const SelectionView selection_view = {first_view_line, view_rows, line_cells, view_rows_changed};

void show_marked() {
    if (!marked || host == nullptr)
        return;
    marked = false;
    host->show_marked();
}

void select_start(int row, int col) {
    console_selection_start(row, col);
    show_marked();
}

void select_extend(int row, int col) {
    console_selection_extend(row, col);
    show_marked();
}

void select_word(int row, int col) {
    console_selection_word(row, col);
    show_marked();
}

void select_clear() {
    console_copy_clear();
}

bool marks_active() {
    return host != nullptr && (host->flashing() || console_selection_shown());
}

// While the bell flashes every cell is reversed and the selected ones not.
bool cell_reversed(int line, int col) {
    return host->flashing() != console_selection_covers(line, col);
}

} // namespace

const TouchSelect console_touch_select = {select_start, select_extend, console_selection_finish,
                                          select_word, select_clear};
const ShadowMarks console_marks = {marks_active, cell_reversed};

void console_copy_attach(const CopyHost* new_host) {
    host = new_host;
    marked = false;
    console_selection_attach(host != nullptr ? &selection_view : nullptr);
}

void console_copy_output_over(int start_row, int end_row) {
    if (host == nullptr || !console_selection_shown())
        return;
    int first = host->scrollback->line_count() + start_row;
    for (int line = first; line < first + end_row - start_row; ++line)
        for (int col = 0; col < *host->cols; ++col)
            if (console_selection_covers(line, col)) {
                console_selection_clear();
                return;
            }
}

void console_copy_line_pushed(int kept, int bound) {
    if (kept == bound)
        console_selection_clear();
}

bool console_copy_takes_output(const char* bytes, size_t length) {
    if (!probing)
        return false;
    probed.append(bytes, length);
    return true;
}

void console_copy_paste() {
    if (host == nullptr)
        return;
    host->to_live_screen();
    // The library knows whether the program turned on bracketed paste, and
    // writes the bracket only then.
    probing = true;
    probed.clear();
    vterm_keyboard_start_paste(host->vt);
    probing = false;
    clipboard_paste(!probed.empty());
}

void console_copy_clear() {
    console_selection_clear();
    show_marked();
}
