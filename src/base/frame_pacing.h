// When drawing that was held back goes to the display: at once when no more
// output waits, and otherwise no more often than once a frame while output
// keeps coming, timed on the program's one clock.
#pragma once

#include "base/clock.h"

class FramePacing {
  public:
    // frame_us: the shortest time between two showings while output keeps coming.
    explicit FramePacing(long long frame_us = 0) : frame_us(frame_us) {}

    // Whether held drawing is to be shown now.
    bool due(bool more_waiting, long long now_us) const;
    // It was shown at now_us.
    void shown(long long now_us);

  private:
    long long frame_us;
    long long shown_us = 0;
    bool ever_shown = false;
};
