// Bytes per second through the console emulation against the built-in
// interpreter, on the same streams, each fed in the pieces its main loop reads
// (512 bytes for the interpreter, up to 64 KiB for the console). Both run in the
// same loop so that the ratio comes from the same conditions. Dummy video driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"
#include "bench_display.h"
#include "console.h"
#include "escape.h"
#include "terminal.h"

namespace {

void feed(const std::string& stream) {
    size_t piece = pty_read_limit;
    for (size_t at = 0; at < stream.size(); at += piece) {
        size_t n = stream.size() - at < piece ? stream.size() - at : piece;
        terminal_write(stream.data() + at, static_cast<int>(n));
    }
}

std::string text_of(int n, int offset) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('!' + (i + offset) % 90);
    return s;
}

// Twenty rows placed with cursor addressing, never scrolling.
std::string plain_stream() {
    std::string s;
    for (int r = 0; r < 20; ++r)
        s += "\033[" + std::to_string(r + 1) + ";1H" + text_of(52, r);
    return s;
}

// The 2000-line cat of a 50-column file.
std::string scrolling_stream() {
    std::string s;
    for (int i = 0; i < 2000; ++i)
        s += text_of(50, i) + "\r\n";
    return s;
}

std::string colour_stream() {
    std::string s;
    for (int r = 0; r < 20; ++r) {
        s += "\033[" + std::to_string(r + 1) + ";1H";
        for (int i = 0; i < 10; ++i)
            s += "\033[3" + std::to_string(i % 8) + ";4" + std::to_string((i + r) % 8) +
                 "mword\033[0m";
    }
    return s;
}

// Twenty rows of Cyrillic, Greek, box drawing and Braille, two to three bytes a
// character, every one drawn from the font's own glyphs.
std::string unicode_stream() {
    static const char* const words[] = {
        "\u041f\u0440\u0438\u0432\u0435\u0442 ", "\u03ba\u03cc\u03c3\u03bc\u03b5 ",
        "\u2554\u2550\u2550\u2557 ", "\u28ff\u28f7\u28e4\u2840 ", "\u2581\u2583\u2585\u2587 "};
    std::string s;
    for (int r = 0; r < 20; ++r) {
        s += "\033[" + std::to_string(r + 1) + ";1H";
        for (int i = 0; i < 10; ++i)
            s += words[(i + r) % 5];
    }
    return s;
}

// What an editor sends to redraw its screen: clear, every row placed, a status line.
std::string redraw_stream() {
    std::string s = "\033[H\033[J";
    for (int r = 0; r < 20; ++r)
        s += "\033[" + std::to_string(r + 1) + ";1H" + text_of(40 + r % 13, r * 7) + "\033[K";
    s += "\033[21;1H\033[7m\"notes.txt\" 20L, 1000C\033[m\033[1;1H";
    return s;
}

void compare(benchmark::State& state, const std::string& stream) {
    setup_bench_display();
    double builtin_ns = 0, console_ns = 0;
    long long bytes = 0;
    for (auto _ : state) {
        console_stop();
        auto t0 = std::chrono::steady_clock::now();
        feed(stream);
        auto t1 = std::chrono::steady_clock::now();
        // As the shipped configuration has it: the whole font, the Linux console's colours.
        console_set_repertoire(ConsoleRepertoire::WholeFont);
        console_palette_choose(linux_console_palette);
        console_start(1000);
        auto t2 = std::chrono::steady_clock::now();
        feed(stream);
        auto t3 = std::chrono::steady_clock::now();
        builtin_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        console_ns += std::chrono::duration<double, std::nano>(t3 - t2).count();
        bytes += static_cast<long long>(stream.size());
    }
    console_stop();
    state.counters["builtin_MB_per_s"] = bytes / builtin_ns * 1e3;
    state.counters["console_MB_per_s"] = bytes / console_ns * 1e3;
    state.counters["console_speedup"] = builtin_ns / console_ns;
}

void BM_PlainText(benchmark::State& state) {
    compare(state, plain_stream());
}
BENCHMARK(BM_PlainText);

void BM_Scroll2000Lines(benchmark::State& state) {
    compare(state, scrolling_stream());
}
BENCHMARK(BM_Scroll2000Lines);

void BM_ColourHeavy(benchmark::State& state) {
    compare(state, colour_stream());
}
BENCHMARK(BM_ColourHeavy);

void BM_UnicodeText(benchmark::State& state) {
    compare(state, unicode_stream());
}
BENCHMARK(BM_UnicodeText);

// The code point to glyph lookup alone, on the characters of the Unicode
// stream, against the whole console path on that stream in the same loop.
void BM_GlyphLookup(benchmark::State& state) {
    setup_bench_display();
    std::vector<uint32_t> code_points;
    std::string stream = unicode_stream();
    for (size_t i = 0; i < stream.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(stream[i]);
        if (b == 0x1b) {
            while (i < stream.size() && stream[i] != 'H')
                ++i;
            continue;
        }
        uint32_t cp = b;
        int more = b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
        cp &= more == 2 ? 0x0f : more == 1 ? 0x1f : 0x7f;
        for (int k = 0; k < more; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(stream[++i]) & 0x3f);
        code_points.push_back(cp);
    }
    console_set_repertoire(ConsoleRepertoire::WholeFont);
    console_palette_choose(linux_console_palette);
    double lookup_ns = 0, console_ns = 0;
    long long sum = 0, lookups = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (uint32_t cp : code_points)
            sum += console_glyph(cp);
        auto t1 = std::chrono::steady_clock::now();
        console_start(1000);
        feed(stream);
        auto t2 = std::chrono::steady_clock::now();
        lookup_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        console_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
        lookups += static_cast<long long>(code_points.size());
    }
    console_stop();
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_lookup"] = lookup_ns / lookups;
    state.counters["lookup_share_of_console"] = lookup_ns / console_ns;
}
BENCHMARK(BM_GlyphLookup);

void BM_EditorRedraw(benchmark::State& state) {
    compare(state, redraw_stream());
}
BENCHMARK(BM_EditorRedraw);

} // namespace

BENCHMARK_MAIN();
