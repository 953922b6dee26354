// The console the program runs and shows: made by console_start, installed
// as the emulation in use, ended by console_stop.
#include <memory>

#include "console/console.h"

namespace {

std::unique_ptr<Console> running;

} // namespace

void console_start(int scrollback_lines, int frame_ms) {
    console_stop();
    running.reset(new Console(scrollback_lines, frame_ms));
    install_emulation(running->emulation());
}

void console_stop() {
    if (running == nullptr)
        return;
    running.reset();
    install_emulation(interpreter_emulation);
}

bool console_active() {
    return running != nullptr;
}

Console* console_running() {
    return running.get();
}

bool console_timer_running() {
    return running != nullptr && running->timer_running();
}

void console_update(long long now_ms) {
    if (running != nullptr)
        running->update(now_ms);
}

ConsoleCell console_cell(int row, int col) {
    if (running == nullptr)
        return ConsoleCell{-1, -1, -1, false};
    return running->cell(row, col);
}

int console_scrollback_count() {
    return running != nullptr ? running->scrollback_count() : 0;
}

int console_view_offset() {
    return running != nullptr ? running->view_offset() : 0;
}

void console_page(int direction) {
    if (running != nullptr)
        running->page(direction);
}

void console_scroll(int lines) {
    if (running != nullptr)
        running->scroll(lines);
}

void console_resize(int rows, int cols) {
    if (running != nullptr)
        running->resize(rows, cols);
}
