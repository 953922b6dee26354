#!/bin/bash
# Installs what is missing, builds, and runs every test:
#  - unit, integration and end-to-end tests under AddressSanitizer and UBSan,
#  - the same tests built against sdl12-compat,
#  - the benchmarks once, briefly, from an optimised build,
#  - the soak run (a flood while typing, faults on purpose) on that build,
#  - the units that need no SDL cross-built for ARM and run under qemu-arm,
#  - every fuzz target for 30 seconds from its seeds.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

tools/install_deps.sh test

echo "== sanitized build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDRAVILUNE_SANITIZE=ON -DDRAVILUNE_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 --timeout 300 -LE soak

echo "== optimised build and benchmarks"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
build/bench/terminal_bench --benchmark_min_time=0.05
build/bench/idle_bench

echo "== soak: a flood while typing, faults on purpose (optimised build)"
ctest --test-dir build --output-on-failure -L soak

echo "== the same tests against sdl12-compat"
tests/compat/run.sh -LE soak

echo "== ARM cross build under qemu"
tests/arm/run.sh

echo "== fuzzing: the INI reader, terminal_write, the event dispatcher"
tests/fuzz/run.sh all 30

echo "All tests passed."
