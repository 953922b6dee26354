// The console the program runs and shows: made by console_start, installed
// as the emulation in use, ended by console_stop; another may be shown in its
// place.
#include <optional>

#include "console/console.h"

namespace {

// In place rather than on the heap: the library's buffers are laid out as
// they were before there was an object, which the scrolling speed notices.
std::optional<Console> running;
// The console shown: the running one, or another in its place.
Console* shown = nullptr;

} // namespace

void console_start(int scrollback_lines, int frame_ms) {
    console_stop();
    running.emplace(scrollback_lines, frame_ms);
    shown = &*running;
    install_emulation(running->emulation());
}

void console_stop() {
    if (!running.has_value())
        return;
    shown = nullptr;
    running.reset();
    install_emulation(interpreter_emulation);
}

bool console_active() {
    return running.has_value();
}

Console* console_shown() {
    return shown;
}

void console_show_instead(Console* other) {
    if (!running.has_value())
        return;
    shown = other != nullptr ? other : &*running;
    install_emulation(shown->emulation());
}

bool console_timer_running() {
    return shown != nullptr && shown->timer_running();
}

void console_update(long long now_ms) {
    if (shown != nullptr)
        shown->update(now_ms);
}

ConsoleCell console_cell(int row, int col) {
    if (shown == nullptr)
        return ConsoleCell{-1, -1, -1, false};
    return shown->cell(row, col);
}

int console_scrollback_count() {
    return shown != nullptr ? shown->scrollback_count() : 0;
}

int console_view_offset() {
    return shown != nullptr ? shown->view_offset() : 0;
}

void console_page(int direction) {
    if (shown != nullptr)
        shown->page(direction);
}

void console_scroll(int lines) {
    if (shown != nullptr)
        shown->scroll(lines);
}

void console_resize(int rows, int cols) {
    if (shown != nullptr)
        shown->resize(rows, cols);
}
