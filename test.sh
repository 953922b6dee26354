#!/bin/bash
# Installs what is missing, builds, and runs every test:
#  - unit, integration and end-to-end tests under AddressSanitizer and UBSan,
#  - the same tests on an optimised build, the benchmarks once, briefly, the
#    soak run (a flood while typing, faults on purpose) and a short session in
#    each mode under valgrind on that build,
#  - the same tests built against the classic SDL 1.2; our patches to it
#    (third_party/sdl/patches) built for this machine and tested there,
#  - the window benchmark of both SDL builds beside xterm, st and urxvt,
#  - the program and the same tests cross-built for ARM (armel and arm64) and
#    run under qemu-arm and qemu-aarch64, the memory at the prompt; the
#    self-contained programs for armel, armhf and arm64 started under qemu with
#    no sysroot, their memory, the bundles for the SD card; the sysroot script
#    twice at once,
#  - beside those, the GP2X program (ARMv4T, Linux 2.4, the old ARM ABI), its
#    runtime and C++ library built from Debian's sources, run under qemu's
#    ARMv4T core, also linked with a C library that stops at any call Linux 2.4
#    lacks; the ARMv4T check tested on each kind of later instruction,
#  - the Debian packages built, checked with lintian, unpacked and run, and (as
#    root) installed and started as plain dravilune,
#  - the self-contained ARM programs booted in an emulated ARM system (qemu),
#    drawing on its framebuffer pixel for pixel as on SDL's dummy driver, the
#    armhf one learning another pad made there with uinput, and the
#    instructions per byte of showing text there (bench/device_bench.py;
#    beside it the GP2X program's own and the armhf one's under qemu-arm),
#  - beside those, every fuzz target for 60 seconds with 2 jobs from its seeds.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
# Most tests wait on the program, a pty or a timer rather than the processor:
# three times as many run at once as there are cores, from six to sixteen.
test_jobs=$((jobs * 3 < 6 ? 6 : (jobs * 3 > 16 ? 16 : jobs * 3)))
export DRAVILUNE_TEST_JOBS=$test_jobs
# shellcheck source=tools/bounded.sh
. tools/bounded.sh

# reap_stage PID SECONDS WHAT LOG: waits for a stage run in the background,
# shows its log, and ends the run when the stage failed.
reap_stage() {
    local status=0
    reap_within "$1" "$2" "$3" || status=$?
    cat "$4"
    if [ $status -ne 0 ]; then
        echo "$3 failed (status $status)" >&2
        exit 1
    fi
}

tools/install_deps.sh test

# The emulated ARM systems' kernels and busybox, fetched while the builds run;
# the framebuffer test waits for this fetch and fails with its reason.
mkdir -p build-fb
tests/system/fetch.sh build-fb armhf arm64 >build-fb/prefetch.log 2>&1 &
prefetch_pid=$!
# The GP2X program, its runtime and libraries built from Debian's sources and
# tested on qemu's ARMv4T core (tests/gp2x/run.sh), beside the other stages;
# its log is shown after the ARM step.
mkdir -p build-gp2x
tests/gp2x/run.sh >build-gp2x/stage.log 2>&1 &
gp2x_pid=$!
trap 'kill "$prefetch_pid" "$gp2x_pid" 2>/dev/null || true' EXIT

echo "== sanitized build and tests"
# Every option is named: build/ is shared with run.sh, which turns the tests
# and benchmarks off, and a cache keeps what the last configuration chose.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDRAVILUNE_SANITIZE=ON \
    -DDRAVILUNE_TESTS=ON -DDRAVILUNE_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$test_jobs" --timeout 300 -LE soak

echo "== optimised build: the same tests, then the benchmarks"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRAVILUNE_SANITIZE=OFF \
    -DDRAVILUNE_TESTS=ON -DDRAVILUNE_BENCH=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$test_jobs" --timeout 300 -LE soak
bounded 600 "terminal_bench" build/bench/terminal_bench --benchmark_min_time=0.05
bounded 600 "console_bench" build/bench/console_bench --benchmark_min_time=0.05
bounded 120 "idle_bench" build/bench/idle_bench
bounded 120 "sessions_bench" build/bench/sessions_bench --benchmark_min_time=0.05

echo "== valgrind: a short session in each mode (optimised build)"
bounded 600 "the valgrind sessions" tests/valgrind/run.sh build/dravilune

echo "== soak: a flood while typing, faults on purpose (optimised build)"
# They mostly wait on typing and timers: together, but for the one that times
# a start-up against another (it runs alone, tests/e2e/CMakeLists.txt).
ctest --test-dir build --output-on-failure -j"$test_jobs" -L soak

echo "== the same tests against the classic SDL 1.2"
tests/classic/run.sh -LE soak

echo "== our patches to the classic SDL 1.2 on this machine: the GP2X pad, fbcon without a console, the bare KMS driver on a stand-in card, the Wayland driver under sway and weston and against a stand-in compositor, its push's cost beside fbcon's (measures, never fails on a figure)"
tests/sdl/run.sh

echo "== the program in a window beside xterm, st and urxvt (measures, never fails on a figure)"
classic_lib="$(find build-classic/prefix -name libSDL-1.2.so.0 | head -n 1)"
bounded 1800 "the window benchmark" bench/window_bench.py --program compat=build/dravilune \
    --program classic=build-classic/build/dravilune \
    --env "classic=LD_LIBRARY_PATH=$(cd "$(dirname "$classic_lib")" && pwd)" --repeat-for classic=1 \
    --program wake=build/tests/e2e/dravilune_wake --repeat-for wake=1 \
    --program console=build/dravilune --console console ||
    echo "The window benchmark could not run (see above); it does not fail the build."
echo "== the console emulation in a window on the workloads five times over"
bench/window_bench.py --program console=build/dravilune --console console --copies 5 ||
    echo "The window benchmark could not run (see above); it does not fail the build."

echo "== ARM cross builds (armel, arm64) under qemu, the self-contained programs and the bundles"
tests/arm/run.sh

echo "== the GP2X program on qemu's ARMv4T core (run beside the stages above)"
reap_stage "$gp2x_pid" 2400 "the GP2X stage (tests/gp2x/run.sh)" build-gp2x/stage.log

echo "== Debian packages"
tests/packaging/install_test.py "$(dpkg --print-architecture)" armel arm64

echo "== the self-contained ARM programs on a framebuffer in an emulated ARM system"
if ! reap_within "$prefetch_pid" 1800 "the fetch of the emulated systems' packages"; then
    cat build-fb/prefetch.log >&2
    exit 1
fi
# The emulated systems mostly wait on their guests (three quarters of two
# cores idle, measured): the device bench and the fuzzing, which compute, run
# beside them at the lowest priority, so that the systems' own timing is not
# theirs to share; their log is shown after. The device bench's figures in
# the emulated system count instructions, whatever the load.
(
    renice -n 19 -p "$BASHPID" >/dev/null
    echo "== instructions per byte on the device's processor, in an emulated ARM system (measures, never fails on a figure)"
    # About 30 s (22 to 34 s measured; the first run fetches Debian's qemu
    # source, 24 MB, for the counting plugin): 256 KiB of text (16 and 4 KiB
    # for the two slow cases); bench/device_bench.py alone takes 1 MiB, about 50 s.
    bounded 600 "the device benchmark" bench/device_bench.py --kib 256 ||
        echo "The device benchmark could not run (see above); it does not fail the build."
    echo "== fuzzing: the INI reader, terminal_write, the event dispatcher, libvterm, the font files"
    FUZZ_JOBS=2 tests/fuzz/run.sh all 60
) </dev/null >build-fb/beside.log 2>&1 &
beside_pid=$!
trap 'kill "$prefetch_pid" "$gp2x_pid" "$beside_pid" 2>/dev/null || true' EXIT
tests/system/run.sh

echo "== the device bench and fuzzing (run beside the emulated systems)"
reap_stage "$beside_pid" 1800 "the fuzzing (tests/fuzz/run.sh)" build-fb/beside.log

echo "All tests passed."
