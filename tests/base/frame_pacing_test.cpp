#include <gtest/gtest.h>

#include "base/frame_pacing.h"

namespace {

TEST(FramePacing, ShownAtOnceWhenNothingWaitsElseOnceAFrame) {
    const long long frame = 16000;
    struct {
        const char* name;
        long long shown_at; // -1: never shown
        bool more_waiting;
        long long now;
        bool due;
    } cases[] = {
        {"the first drawing", -1, true, 5, true},
        {"nothing more waits", 1000, false, 1001, true},
        {"more waits, within the frame", 1000, true, 1000 + frame - 1, false},
        {"more waits, the frame has passed", 1000, true, 1000 + frame, true},
        {"the clock went back", 50000, true, 40000, true},
    };
    for (const auto& c : cases) {
        FramePacing pacing(frame);
        if (c.shown_at >= 0)
            pacing.shown(c.shown_at);
        EXPECT_EQ(pacing.due(c.more_waiting, c.now), c.due) << c.name;
    }
}

TEST(FramePacing, WithoutAFrameEveryDrawingIsShown) {
    FramePacing pacing(0);
    pacing.shown(100);
    EXPECT_TRUE(pacing.due(true, 100));
}

TEST(FramePacing, TheClockGoesOn) {
    long long a = monotonic_us();
    long long b = monotonic_us();
    EXPECT_GT(a, 0);
    EXPECT_GE(b, a);
}

} // namespace
