// Selecting, copying and pasting on the console emulation's screen and scrollback.
#include "console/console_copy.h"

#include "console/clipboard.h"
#include "console/console_glyphs.h"

ConsoleCopy::ConsoleCopy(CopyHost& copy_host) : host(copy_host) {
    selection.attach(this);
}

int ConsoleCopy::first_line() const {
    return host.copy_scrollback().line_count() - host.copy_scrollback().view_offset();
}

int ConsoleCopy::rows() const {
    return host.copy_rows();
}

// The characters of a line: a kept line's from its glyphs, a screen line's
// as the library has them.
SelectionLine ConsoleCopy::line(int line) const {
    const int cols = host.copy_cols();
    SelectionLine cells(static_cast<size_t>(cols));
    const ConsoleScrollback& scrollback = host.copy_scrollback();
    int kept = scrollback.line_count();
    if (line < 0 || line >= kept + host.copy_rows())
        return cells;
    if (line < kept) {
        const TextCell* cell = scrollback.kept_line(line);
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
        if (!vterm_screen_get_cell(host.copy_screen(), VTermPos{line - kept, c}, &cell)) {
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
void ConsoleCopy::rows_changed(int from, int to) {
    if (!host.copy_drawn())
        return;
    shadow_mark_damaged(from, to + 1, 0, host.copy_cols());
    marked = true;
}

void ConsoleCopy::show_marked() {
    if (!marked)
        return;
    marked = false;
    host.copy_show_marked();
}

void ConsoleCopy::select_start(int row, int col) {
    selection.start(row, col);
    show_marked();
}

void ConsoleCopy::select_extend(int row, int col) {
    selection.extend(row, col);
    show_marked();
}

void ConsoleCopy::select_word(int row, int col) {
    selection.word(row, col);
    show_marked();
}

bool ConsoleCopy::marks_active() const {
    return host.copy_flashing() || selection.shown();
}

// While the bell flashes every cell is reversed and the selected ones not.
bool ConsoleCopy::cell_reversed(int line, int col) const {
    return host.copy_flashing() != selection.covers(line, col);
}

void ConsoleCopy::output_over(int start_row, int end_row) {
    if (!selection.shown())
        return;
    const int cols = host.copy_cols();
    int first = host.copy_scrollback().line_count() + start_row;
    for (int line = first; line < first + end_row - start_row; ++line)
        for (int col = 0; col < cols; ++col)
            if (selection.covers(line, col)) {
                selection.clear();
                return;
            }
}

void ConsoleCopy::line_pushed(int kept, int bound) {
    if (kept == bound)
        selection.clear();
}

bool ConsoleCopy::takes_output(const char* bytes, size_t length) {
    if (!probing)
        return false;
    probed.append(bytes, length);
    return true;
}

void ConsoleCopy::paste() {
    host.copy_to_live_screen();
    // The library knows whether the program turned on bracketed paste, and
    // writes the bracket only then.
    probing = true;
    probed.clear();
    vterm_keyboard_start_paste(host.copy_vterm());
    probing = false;
    if (!clipboard_text().empty())
        host.copy_send(paste_bytes(clipboard_text(), !probed.empty()));
}

void ConsoleCopy::clear() {
    selection.clear();
    show_marked();
}
