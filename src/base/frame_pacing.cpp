// When held drawing is shown.
#include "base/frame_pacing.h"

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
