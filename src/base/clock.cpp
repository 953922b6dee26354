// The program's one clock.
#include "base/clock.h"

#include <ctime>

long long monotonic_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

long long monotonic_ms() {
    return monotonic_us() / 1000;
}
