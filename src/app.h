// Start-up, the main loop and the exit sequence.
#pragma once

#include <sys/time.h>

#include "main_loop_io.h"
#include "shell/shell.h"

extern const char* config_path;

void init_video_and_shell();
void on_exit_sync();
// The shown shell started as the configuration describes it (settings.shell),
// with the command line's program when it names one, at the text screen's
// size; the process ends with status 1 when no pseudo-terminal can be made.
void start_shell();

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
