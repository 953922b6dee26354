// The main loop's traffic: the wait on the master and the display, the
// shell's output read and handed to the terminal, and pending_output written.
#pragma once

#include <sys/select.h>
#include <sys/time.h>

#include "app.h"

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
