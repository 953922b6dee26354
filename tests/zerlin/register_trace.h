// Records, one access at a time, what code does to a register window.
//
// The window's pages are made inaccessible, so each 16-bit access traps. The
// handler opens the window, lets exactly that one instruction run (x86-64: the
// trap flag; ARM and AArch64: an undefined instruction planted after it, which
// also works under qemu-user) and then logs every register the instruction
// changed before closing the window again. The code under test runs unmodified.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <vector>

const unsigned int window_bytes = 0x3B4A;

// A register by byte offset and its value.
struct Reg {
    unsigned int offset;
    unsigned int value;
    bool operator==(const Reg& other) const {
        return offset == other.offset && value == other.value;
    }
};
void PrintTo(const Reg& reg, std::ostream* os);

struct Trace {
    std::vector<unsigned int> accesses; // byte offsets, reads and writes, in order
    std::vector<Reg> changes;           // every change of a register, in order
};

// After the change with this index (0-based), OR bits into a register, as if
// the hardware had changed it between two accesses of the code.
struct Injection {
    int after_change;
    unsigned int offset;
    unsigned int bits;
};

// Whether this processor can be traced.
bool trace_supported();

// The window: window_bytes of registers ending right before an inaccessible
// page, so an access past its end crashes.
volatile unsigned short* trace_window();

Trace trace_calls(const std::function<void()>& code, Injection injection = {-1, 0, 0});
