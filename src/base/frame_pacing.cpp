// When held drawing is shown, and the program's one monotonic clock.
#include "base/frame_pacing.h"

#include <ctime>

bool FramePacing::due(bool more_waiting, long long now_us) const {
    if (!more_waiting || !ever_shown)
        return true;
    // A clock that went back counts as a frame passed.
    return now_us - shown_us >= frame_us || now_us < shown_us;
}

void FramePacing::shown(long long now_us) {
    shown_us = now_us;
    ever_shown = true;
}

long long monotonic_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
