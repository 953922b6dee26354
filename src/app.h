// Start-up, the main loop and the exit sequence.
#pragma once

#include <sys/time.h>

#include "shell/shell.h"

extern const char* config_path;
class VornaTouchscreen;
class Sessions;

void init_video_and_shell();
void on_exit_sync();
// The shown shell started as the configuration describes it (settings.shell),
// with the command line's program when it names one, at the text screen's
// size; the process ends with status 1 when no pseudo-terminal can be made.
void start_shell();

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

// main steps 1-5; returns the state the loop starts with.
LoopState start_program_from_args(int argc, char** argv);
// One pass of the main loop.
void main_loop_pass(LoopState& state);
// The wait until the next tick (step 4); false when the clock went backwards.
bool tick_wait(const struct timeval& reference, const struct timeval& now, struct timeval* wait);
// The wait of a pass: tick_wait's, cut to touch_poll_ms while a touch is down.
bool pass_wait(const struct timeval& reference, const struct timeval& now, bool touch_is_down,
               struct timeval* wait);
// Current time of the tick clock (monotonic).
struct timeval tick_clock_now();
