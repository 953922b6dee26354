// The display the benchmarks draw on: SDL's dummy driver (set here), the
// screen, a text layer and a background picture, the terminal at its start.
#pragma once

void setup_bench_display();
