// Start-up, the main loop and the exit sequence.
#pragma once

#include <csignal>
#include <sys/time.h>

extern const char* config_path;
extern volatile sig_atomic_t shell_ended;

void init_video_and_shell();
void on_exit_sync();
void on_sigchld(int);

struct LoopState {
    struct timeval tick_reference;
    int blink_countdown;
    bool cursor_shown;
    bool touch_available;
    // The master failed a read or write (EIO once no process holds the
    // slave): it is not watched again until the next tick.
    bool master_failed;
};

// main steps 1-5; returns the state the loop starts with.
LoopState start_program_from_args(int argc, char** argv);
// One pass of the main loop.
void main_loop_pass(LoopState& state);
// The wait until the next tick (step 4); false when the clock went backwards.
bool tick_wait(const struct timeval& reference, const struct timeval& now, struct timeval* wait);
// Current time of the tick clock (monotonic).
struct timeval tick_clock_now();
