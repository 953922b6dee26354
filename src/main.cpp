// The program's entry: the stop signals held first, then start-up and the main loop.
#include "app.h"
#include "shell/stop_signals.h"

// Before the shared libraries' initialisers: sdl12-compat's loads SDL 2 with
// its libraries there, for several milliseconds with the default handlers.
static void hold_before_libraries(int, char**, char**) {
    hold_stop_signals();
}
using preinit_function = void (*)(int, char**, char**);
__attribute__((section(".preinit_array"), used)) static const preinit_function preinit_hold =
    hold_before_libraries;

int main(int argc, char** argv) {
    LoopState state = start_program_from_args(argc, argv);
    for (;;)
        main_loop_pass(state);
}
