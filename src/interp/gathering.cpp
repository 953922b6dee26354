// The built-in interpreter's pushes gathered into one showing a frame.
#include "interp/gathering.h"

#include "base/frame_pacing.h"
#include "screen/terminal.h"

static bool gathering = false;
static FramePacing pacing;

// Zero or less turns gathering off. The pacing starts afresh on each call, in microseconds: 20 ms
// becomes 20000.
void interpreter_gather(int frame_ms) {
    gathering = frame_ms > 0;
    pacing = FramePacing(frame_ms * 1000LL);
    terminal_hold_pushes(gathering);
}

bool interpreter_gathering() {
    return gathering;
}

bool interpreter_drawing_held() {
    return gathering && terminal_pushes_waiting();
}

void interpreter_show(bool more_waiting) {
    if (!interpreter_drawing_held())
        return;
    // One reading serves both the test and the record, so the next frame is measured from the
    // moment judged here.
    long long now = monotonic_us();
    if (!pacing.due(more_waiting, now))
        return;
    pacing.shown(now);
    terminal_show_held();
}
