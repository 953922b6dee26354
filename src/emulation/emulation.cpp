// The emulation in use, and the calls that hand on to it.
#include "emulation/emulation.h"

#include "interp/escape.h"
#include "interp/gathering.h"

constexpr TerminalEmulation interpreter_emulation = {interpreter_write,
                                                     interpreter_restart_line,
                                                     nullptr,
                                                     nullptr,
                                                     512,
                                                     false,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr};

TerminalEmulation terminal_emulation = interpreter_emulation;

void install_emulation(const TerminalEmulation& emulation) {
    terminal_emulation = emulation;
}

void set_emulation_touch(const TouchTarget* target) {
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
    terminal_emulation.show = gathered ? interpreter_show : nullptr;
    terminal_emulation.drawing_held = gathered ? interpreter_drawing_held : nullptr;
}

void terminal_write(const char* bytes, int length) {
    terminal_emulation.write(bytes, length);
}

void terminal_restart_line() {
    terminal_emulation.restart_line();
}

bool terminal_holds_drawing() {
    return terminal_emulation.show != nullptr;
}

bool terminal_drawing_held() {
    return terminal_emulation.drawing_held != nullptr && terminal_emulation.drawing_held();
}

void terminal_show(bool more_waiting) {
    if (terminal_emulation.show != nullptr)
        terminal_emulation.show(more_waiting);
}
