// The emulation in use, and the calls that hand on to it.
#include "emulation/emulation.h"

#include "interp/escape.h"
#include "interp/gathering.h"

namespace {

// The built-in interpreter is one of its kind: its hooks take no instance.
void write_interpreted(void*, const char* bytes, int length) {
    interpreter_write(bytes, length);
}

void restart_interpreted_line(void*) {
    interpreter_restart_line();
}

void show_gathered(void*, bool more_waiting) {
    interpreter_show(more_waiting);
}

bool gathered_drawing_held(void*) {
    return interpreter_drawing_held();
}

} // namespace

constexpr TerminalEmulation interpreter_emulation = {write_interpreted,
                                                     restart_interpreted_line,
                                                     nullptr,
                                                     nullptr,
                                                     512,
                                                     false,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr};

// Filled from a constant, so terminal_write has somewhere to go before anything is installed.
TerminalEmulation terminal_emulation = interpreter_emulation;

void install_emulation(const TerminalEmulation& emulation) {
    // Replaces every field, touch and select included, so targets set through the two calls below
    // must be set again after an install.
    terminal_emulation = emulation;
}

void set_emulation_touch(const TouchTarget* target) {
    // Only the pointer is kept, so the target must outlive its use here.
    terminal_emulation.touch = target;
}

void set_emulation_select(const TouchSelect* select) {
    terminal_emulation.select = select;
}

void interpreter_start(int frame_ms) {
    interpreter_gather(frame_ms);
    terminal_emulation.write = interpreter_emulation.write;
    terminal_emulation.restart_line = interpreter_emulation.restart_line;
    bool gathered = interpreter_gathering();
    terminal_emulation.show = gathered ? show_gathered : nullptr;
    terminal_emulation.drawing_held = gathered ? gathered_drawing_held : nullptr;
}

void terminal_write(const char* bytes, int length) {
    terminal_emulation.write(terminal_emulation.user, bytes, length);
}

void terminal_restart_line() {
    terminal_emulation.restart_line(terminal_emulation.user);
}

bool terminal_holds_drawing() {
    return terminal_emulation.show != nullptr;
}

bool terminal_drawing_held() {
    return terminal_emulation.drawing_held != nullptr &&
           terminal_emulation.drawing_held(terminal_emulation.user);
}

void terminal_show(bool more_waiting) {
    if (terminal_emulation.show != nullptr)
        terminal_emulation.show(terminal_emulation.user, more_waiting);
}
