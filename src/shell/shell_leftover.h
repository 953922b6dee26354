// What the shell left on the pseudo-terminal when it ended, read within a bound.
#pragma once

#include <cstddef>
#include <string>

// How long the reading of what the shell left may take at most.
const int leftover_budget_ms = 100;
// How much of it is kept at most: above what the kernel holds for a master
// whose slave has ended, so that only a writer that goes on is cut short.
const size_t leftover_bytes_most = 256 * 1024;

// What master still holds, read until it has no more (every holder of the
// slave gone and what they wrote read), budget_ms have passed or most bytes
// are read. Output the kernel is still moving to the master when the shell's
// end is seen is waited for.
std::string read_what_the_shell_left(int master, int budget_ms, size_t most);
