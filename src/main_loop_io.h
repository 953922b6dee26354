// The main loop's state and its traffic: the wait on the master and the
// display, the shell's output read and handed to the terminal, and
// pending_output written.
#pragma once

#include <sys/select.h>
#include <sys/time.h>

#include "shell/shell.h"

class VornaTouchscreen;
class Sessions;

struct LoopState {
    struct timeval tick_reference;
    int blink_countdown;
    bool cursor_shown;
    bool touch_available;
    // The master failed a read or write (EIO once no process holds the
    // slave): it is not watched again until the next tick.
    bool master_failed;
    // The reader; touch_available says whether its device opened.
    VornaTouchscreen* touchscreen = nullptr;
    // The shell whose master the loop reads and writes and whose end ends it.
    Shell* shell = &Shell::shown();
    // The sessions kept side by side; null with one alone, whose end ends the loop.
    Sessions* sessions = nullptr;
};

// Whether a shell is left to show: with several sessions, those ended closed
// and the next one shown; else whether the one shell has not ended.
bool shell_left(LoopState& state);

// What the wait of one pass found ready.
struct Ready {
    bool master_readable;
    bool master_writable;
    bool display_readable;
    // What the wait found of every master, the hidden sessions' with the shown one's.
    fd_set readable;
    fd_set writable;
};

// Blocks until the master or the display has something, or the wait is over;
// false when the pass ends here.
bool wait_for_io(LoopState& state, struct timeval wait, Ready* ready);
// Takes up to the emulation's read limit of bytes the shell has written to the screen.
void read_master(LoopState& state);
// Hands the shell what the master accepts of pending_output.
void write_master(LoopState& state);
