// Cost per byte through terminal_write, against the bare SDL work one printed
// byte needs. Run with the dummy video driver (set here).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench_display.h"
#include "display/display_rotate.h"
#include "display/display_scale.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "screen/terminal.h"

namespace {

std::string plain_line() {
    std::string line;
    for (int i = 0; i < 52; ++i)
        line += static_cast<char>('!' + i);
    return line;
}

// Twenty rows of text from the top-left: prints without ever scrolling.
void write_plain(const std::string& line) {
    for (int r = 0; r < 20; ++r) {
        cursor_pos = r * term_cols;
        terminal_write(line.data(), static_cast<int>(line.size()));
    }
}

// The SDL work of one printed byte: 66 pixel stores (glyph and underline),
// four blits (cell and strip, background and text), three rectangle updates.
void bare_sdl_byte(int col, Uint16 value) {
    int x = (col % 52) * 6;
    SDL_Rect cell = {static_cast<Sint16>(x), 0, 6, 10};
    SDL_Rect strip = {static_cast<Sint16>(x), 9, 6, 1};
    Uint16* p = static_cast<Uint16*>(text_surface->pixels) + x;
    int stride = text_surface->pitch / 2;
    for (int r = 0; r < 10; ++r)
        for (int i = 0; i < 6; ++i)
            p[r * stride + i] = static_cast<Uint16>(value + i);
    SDL_Rect a = cell, b = cell;
    SDL_UpperBlit(background_surface, &a, screen_surface, &b);
    a = cell, b = cell;
    SDL_UpperBlit(text_surface, &a, screen_surface, &b);
    SDL_UpdateRect(screen_surface, x, 0, 6, 10);
    a = strip, b = strip;
    SDL_UpperBlit(background_surface, &a, screen_surface, &b);
    a = strip, b = strip;
    SDL_UpperBlit(text_surface, &a, screen_surface, &b);
    SDL_UpdateRect(screen_surface, x, 9, 6, 1);
    Uint16* s = static_cast<Uint16*>(screen_surface->pixels) + 19 * (screen_surface->pitch / 2);
    for (int i = 0; i < 6; ++i)
        s[x + 6 + i] = 0x07e0;
    SDL_UpdateRect(screen_surface, x + 6, 19, 6, 1);
}

void BM_PlainText(benchmark::State& state) {
    setup_bench_display();
    std::string line = plain_line();
    for (auto _ : state)
        write_plain(line);
    state.SetItemsProcessed(state.iterations() * 20 * 52);
}
BENCHMARK(BM_PlainText);

void BM_ScrollingText(benchmark::State& state) {
    setup_bench_display();
    std::string line = plain_line() + "\r\n";
    cursor_pos = (term_rows - 1) * term_cols;
    for (auto _ : state)
        terminal_write(line.data(), static_cast<int>(line.size()));
    state.SetItemsProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_ScrollingText);

void BM_SgrHeavyText(benchmark::State& state) {
    setup_bench_display();
    std::string chunk;
    for (int i = 0; i < 10; ++i)
        chunk +=
            "\033[3" + std::to_string(i % 8) + ";4" + std::to_string((i + 3) % 8) + "mx\033[0m";
    for (auto _ : state) {
        for (int r = 0; r < 20; ++r) {
            cursor_pos = r * term_cols;
            terminal_write(chunk.data(), static_cast<int>(chunk.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * 20 * chunk.size());
}
BENCHMARK(BM_SgrHeavyText);

void BM_BareSdlPerByte(benchmark::State& state) {
    setup_bench_display();
    int col = 0;
    for (auto _ : state)
        bare_sdl_byte(col++, 0x1234);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSdlPerByte);

// Both in one loop, so the ratio comes from the same conditions.
void BM_PlainOverBaseline(benchmark::State& state) {
    setup_bench_display();
    std::string line = plain_line();
    double plain_ns = 0, bare_ns = 0;
    long bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        write_plain(line);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 20 * 52; ++i)
            bare_sdl_byte(i, 0x4321);
        auto t2 = std::chrono::steady_clock::now();
        plain_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bare_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
        bytes += 20 * 52;
    }
    state.counters["plain_ns_per_byte"] = plain_ns / bytes;
    state.counters["bare_ns_per_byte"] = bare_ns / bytes;
    state.counters["ratio"] = plain_ns / bare_ns;
}
BENCHMARK(BM_PlainOverBaseline);

// The program's own scale 2 (scale=2 under the classic SDL) against none, in
// one loop: the same text onto one 640x480 video surface, drawn in its corner
// unscaled, or on a 320x240 screen blown up into it.
void BM_Scale2OverScale1(benchmark::State& state) {
    setup_bench_display();
    SDL_Surface* video = SDL_SetVideoMode(640, 480, 16, 0);
    const SDL_PixelFormat* f = video->format;
    SDL_Surface* screen =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    std::string line = plain_line();
    double ns[2] = {0, 0};
    long bytes = 0;
    for (auto _ : state) {
        for (int n = 1; n <= 2; ++n) {
            if (n == 1) {
                display_scale_stop();
                screen_surface = video;
            } else {
                display_scale_start(screen, video, 2);
                screen_surface = screen;
            }
            cursor_drawn_at = -1;
            auto t0 = std::chrono::steady_clock::now();
            write_plain(line);
            auto t1 = std::chrono::steady_clock::now();
            ns[n - 1] += std::chrono::duration<double, std::nano>(t1 - t0).count();
        }
        bytes += 20 * 52;
    }
    display_scale_stop();
    screen_surface = video;
    SDL_FreeSurface(screen);
    state.counters["scale1_ns_per_byte"] = ns[0] / bytes;
    state.counters["scale2_ns_per_byte"] = ns[1] / bytes;
    state.counters["ratio"] = ns[1] / ns[0];
}
BENCHMARK(BM_Scale2OverScale1);

// A quarter turn (rotate=90) against none, in one loop: the same text onto
// one 320x320 video surface, drawn in it upright, or on a 320x240 screen
// turned into it.
void BM_Rotate90OverUpright(benchmark::State& state) {
    setup_bench_display();
    SDL_Surface* video = SDL_SetVideoMode(320, 320, 16, 0);
    const SDL_PixelFormat* f = video->format;
    SDL_Surface* screen =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    std::string line = plain_line();
    double ns[2] = {0, 0};
    long bytes = 0;
    for (auto _ : state) {
        for (int turned = 0; turned <= 1; ++turned) {
            if (turned == 0) {
                display_rotate_stop();
                screen_surface = video;
            } else {
                display_rotate_start(screen, video, 90, 1);
                screen_surface = screen;
            }
            cursor_drawn_at = -1;
            auto t0 = std::chrono::steady_clock::now();
            write_plain(line);
            auto t1 = std::chrono::steady_clock::now();
            ns[turned] += std::chrono::duration<double, std::nano>(t1 - t0).count();
        }
        bytes += 20 * 52;
    }
    display_rotate_stop();
    screen_surface = video;
    SDL_FreeSurface(screen);
    state.counters["upright_ns_per_byte"] = ns[0] / bytes;
    state.counters["turned_ns_per_byte"] = ns[1] / bytes;
    state.counters["ratio"] = ns[1] / ns[0];
}
BENCHMARK(BM_Rotate90OverUpright);

// The built-in mode with its pushes gathered (frame_ms=16, as shipped) against
// every change pushed at once (frame_ms=0), in one loop: 50-column lines that
// scroll, in the main loop's pieces of 512 bytes, shown as the loop shows them
// (more waiting after each piece but the last).
void BM_GatheredOverEachPush(benchmark::State& state) {
    setup_bench_display();
    std::string text;
    for (int i = 0; text.size() < 16384; ++i)
        text += plain_line().substr(0, 50 - i % 7) + "\r\n";
    cursor_pos = (term_rows - 1) * term_cols;
    double ns[2] = {0, 0};
    long bytes = 0;
    for (auto _ : state) {
        for (int gathered = 0; gathered < 2; ++gathered) {
            interpreter_start(gathered ? 16 : 0);
            auto t0 = std::chrono::steady_clock::now();
            for (size_t at = 0; at < text.size(); at += 512) {
                int n = static_cast<int>(std::min<size_t>(512, text.size() - at));
                terminal_write(text.data() + at, n);
                terminal_show(at + 512 < text.size());
            }
            auto t1 = std::chrono::steady_clock::now();
            ns[gathered] += std::chrono::duration<double, std::nano>(t1 - t0).count();
        }
        bytes += static_cast<long>(text.size());
    }
    interpreter_start(0);
    state.counters["each_ns_per_byte"] = ns[0] / bytes;
    state.counters["gathered_ns_per_byte"] = ns[1] / bytes;
    state.counters["ratio"] = ns[1] / ns[0];
}
BENCHMARK(BM_GatheredOverEachPush);

} // namespace

BENCHMARK_MAIN();
