// The program with its main loop woken by the display connection's input,
// as the console emulation runs it.
#include "app.h"
#include "emulation/emulation.h"

int main(int argc, char** argv) {
    terminal_emulation.wake_on_display_input = true;
    LoopState state = start_program_from_args(argc, argv);
    for (;;)
        main_loop_pass(state);
}
