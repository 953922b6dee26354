// Preloaded into the program by stop_signals_test: raises the signal whose
// number DRAVILUNE_PROBE_SIGNAL holds while the shared libraries are being
// initialised, before main.
#include <csignal>
#include <cstdlib>
#include <unistd.h>

__attribute__((constructor)) static void raise_while_libraries_start() {
    const char* number = getenv("DRAVILUNE_PROBE_SIGNAL");
    if (number != nullptr)
        kill(getpid(), atoi(number));
}
