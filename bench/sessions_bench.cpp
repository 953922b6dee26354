// What more sessions cost: the main loop's wake-ups with two hidden idle
// sessions beside the shown one, the memory of one more session (53x21, the
// shipped 1000 lines of scrollback, all of them filled), and the output of a
// flood fed to a hidden console against the shown one, per byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "app.h"
#include "bench_display.h"
#include "console/console.h"
#include "emulation/emulation.h"
#include "screen/terminal.h"
#include "sessions/sessions.h"
#include "shell/pty.h"

namespace {

const int shipped_scrollback = 1000;
const int shipped_frame_ms = 16;

ShellDescription idle_shell() {
    ShellDescription description;
    description.program = {"/bin/cat"};
    return description;
}

long voluntary_switches() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

size_t heap_in_use() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string flood_lines(size_t bytes) {
    std::string out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "flood line " + std::to_string(i) + " of a build's output, as yes would\r\n";
    return out;
}

// Three seconds of the real main loop with the shown shell idle, beside
// state.range(0) - 1 hidden idle sessions: its wake-ups a second.
void BM_IdleLoopWithHiddenSessions(benchmark::State& state) {
    setup_bench_display();
    start_program("/bin/cat");
    console_start(shipped_scrollback, shipped_frame_ms);
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<Sessions> sessions;
    if (count > 1) {
        sessions.reset(new Sessions(count, idle_shell(), shipped_scrollback, shipped_frame_ms));
        for (int slot = 1; slot < count; ++slot)
            sessions->show(slot);
        sessions->show(0);
    }
    LoopState loop = {tick_clock_now(), 5, false, false, false};
    loop.sessions = sessions.get();
    const double seconds = 3;
    for (auto _ : state) {
        long before = voluntary_switches();
        auto t0 = std::chrono::steady_clock::now();
        long passes = 0;
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() <
               seconds) {
            main_loop_pass(loop);
            ++passes;
        }
        state.counters["wakeups_per_s"] = (voluntary_switches() - before) / seconds;
        state.counters["passes_per_s"] = passes / seconds;
    }
    sessions.reset();
    kill(Shell::shown().pid(), SIGKILL);
    console_stop();
}
BENCHMARK(BM_IdleLoopWithHiddenSessions)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

// The heap one more session takes once its scrollback is full.
void BM_MemoryOfOneMoreSession(benchmark::State& state) {
    setup_bench_display();
    start_program("/bin/cat");
    console_start(shipped_scrollback, shipped_frame_ms);
    const std::string lines = flood_lines(200 * 1024);
    for (auto _ : state) {
        Sessions sessions(2, idle_shell(), shipped_scrollback, shipped_frame_ms);
        size_t before = heap_in_use();
        sessions.show(1);
        sessions.show(0);
        // More than the scrollback holds, written while hidden.
        sessions.console(1).write(lines.data(), static_cast<int>(lines.size()));
        state.counters["bytes"] = static_cast<double>(heap_in_use() - before);
        state.counters["rows"] = term_rows;
        state.counters["cols"] = term_cols;
    }
    kill(Shell::shown().pid(), SIGKILL);
    console_stop();
}
BENCHMARK(BM_MemoryOfOneMoreSession)->Iterations(1);

// A flood's output fed in reads of 64 KiB to a console hidden (arg 0) or
// shown (arg 1) with the shipped pacing: ns a byte.
void BM_FloodIntoHiddenOrShown(benchmark::State& state) {
    setup_bench_display();
    const bool drawn = state.range(0) != 0;
    const std::string flood = flood_lines(4 * 1024 * 1024);
    std::string answers;
    ConsoleOutput into = {[](void* user, const char* bytes, size_t n) {
                              static_cast<std::string*>(user)->append(bytes, n);
                          },
                          &answers};
    Console console(shipped_scrollback, shipped_frame_ms, drawn, into);
    const size_t read_size = 64 * 1024;
    for (auto _ : state) {
        for (size_t at = 0; at < flood.size(); at += read_size) {
            size_t n = std::min(read_size, flood.size() - at);
            console.write(flood.data() + at, static_cast<int>(n));
            console.show_drawing(at + n < flood.size());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * flood.size()));
}
BENCHMARK(BM_FloodIntoHiddenOrShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
