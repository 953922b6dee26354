// The program's one clock (CLOCK_MONOTONIC): the frames, the gestures, the
// bell, the pad's learning, the main loop's tick and the wait for what the
// shell left are all timed by it. Only a screenshot's name reads the time of day.
#pragma once

#include <cstdint>

// Microseconds of the monotonic clock.
long long monotonic_us();
// Milliseconds of it.
long long monotonic_ms();
// Milliseconds of it in 32 bits that wrap, for times told apart by unsigned differences.
inline std::uint32_t monotonic_ms32() {
    return static_cast<std::uint32_t>(monotonic_ms());
}
