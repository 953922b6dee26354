#include "app.h"

int main(int argc, char** argv) {
    LoopState state = start_program_from_args(argc, argv);
    for (;;)
        main_loop_pass(state);
}
