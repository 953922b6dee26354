// The console the program runs and shows: made by console_start, installed
// as the emulation in use, ended by console_stop.
#include <optional>

#include "console/console.h"

namespace {

// In place rather than on the heap: the library's buffers are laid out as
// they were before there was an object, which the scrolling speed notices.
std::optional<Console> running;

} // namespace

void console_start(int scrollback_lines, int frame_ms) {
    console_stop();
    running.emplace(scrollback_lines, frame_ms);
    install_emulation(running->emulation());
}

void console_stop() {
    if (!running.has_value())
        return;
    running.reset();
    install_emulation(interpreter_emulation);
}

bool console_active() {
    return running.has_value();
}

Console* console_shown() {
    return running.has_value() ? &*running : nullptr;
}

bool console_timer_running() {
    return running.has_value() && running->timer_running();
}

void console_update(long long now_ms) {
    if (running.has_value())
        running->update(now_ms);
}

ConsoleCell console_cell(int row, int col) {
    if (!running.has_value())
        return ConsoleCell{-1, -1, -1, false};
    return running->cell(row, col);
}

int console_scrollback_count() {
    return running.has_value() ? running->scrollback_count() : 0;
}

int console_view_offset() {
    return running.has_value() ? running->view_offset() : 0;
}

void console_page(int direction) {
    if (running.has_value())
        running->page(direction);
}

void console_scroll(int lines) {
    if (running.has_value())
        running->scroll(lines);
}

void console_resize(int rows, int cols) {
    if (running.has_value())
        running->resize(rows, cols);
}
