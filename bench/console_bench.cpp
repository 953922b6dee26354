// Bytes per second through the console emulation against the built-in
// interpreter, on the same streams, each fed in the pieces its main loop reads
// (512 bytes for the interpreter, up to 64 KiB for the console), and against
// libvterm alone (its parser, state and screen set up as the console sets them,
// with no callbacks). The console runs as shipped, its frames paced (each piece
// is shown when it is the last or a frame has passed, as the loop shows it);
// console_over_library is that whole path as a multiple of the library's floor,
// own_over_library the same with SDL's pushes left out (what our own filter,
// drawing and composition add), each_pass_over_library the whole path of the
// console drawing after every piece.
// Each console run starts from a fresh console whose blank screen is already
// drawn. All run in the same loop so that the ratios come from the same conditions.
// Dummy video driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"
#include "bench_display.h"
#include "console/console.h"
#include "emulation/emulation.h"
#include "display/display_scale.h"
#include "interp/escape.h"
#include "screen/font_load.h"
#include "screen/terminal.h"

#include <vterm.h>

namespace {

template <typename Write> void in_pieces(const std::string& stream, size_t piece, Write write) {
    for (size_t at = 0; at < stream.size(); at += piece) {
        size_t n = stream.size() - at < piece ? stream.size() - at : piece;
        write(stream.data() + at, n);
    }
}

// The frame of the shipped configuration.
const int shipped_frame_ms = 16;

void feed(const std::string& stream) {
    size_t end = stream.size();
    in_pieces(stream, terminal_emulation.read_limit, [&](const char* bytes, size_t n) {
        terminal_write(bytes, static_cast<int>(n));
        terminal_show(bytes + n != stream.data() + end);
    });
    // What SDL still holds back, shown as the loop shows it before it waits.
    display_show();
}

// Draws what a start left to draw (the whole screen the reset cleared), so
// that a run measures its stream alone.
void start_console(int frame_ms) {
    console_start(1000, frame_ms);
    terminal_write("", 0);
    terminal_show(false);
    display_show();
}

void SDLCALL no_push(SDL_Surface*, Sint32, Sint32, Uint32, Uint32) {}

// ns that a call takes.
template <typename Run> double timed(Run run) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// The library on its own, with the screen the console gives it.
VTerm* library_alone() {
    VTerm* vt = vterm_new(term_rows, term_cols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);
    return vt;
}

void feed_library(VTerm* vt, const std::string& stream, size_t piece) {
    VTermScreen* screen = vterm_obtain_screen(vt);
    in_pieces(stream, piece, [&](const char* bytes, size_t n) {
        vterm_input_write(vt, bytes, n);
        vterm_screen_flush_damage(screen);
    });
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

// What an editor sends for a typed key: the character, the position in the
// status line, the cursor back.
std::string keystroke_stream() {
    return "\033[5;10Hx\033[21;40H5,11\033[5;11H";
}

void compare(benchmark::State& state, const std::string& stream) {
    setup_bench_display();
    double builtin_ns = 0, console_ns = 0, own_ns = 0, each_pass_ns = 0, library_ns = 0;
    long long bytes = 0;
    for (auto _ : state) {
        console_stop();
        builtin_ns += timed([&] { feed(stream); });
        // As the shipped configuration has it: the whole font, the Linux console's colours.
        console_set_repertoire(ConsoleRepertoire::WholeFont);
        console_palette_choose(linux_console_palette);
        start_console(shipped_frame_ms);
        size_t console_piece = terminal_emulation.read_limit;
        console_ns += timed([&] { feed(stream); });
        start_console(shipped_frame_ms);
        display_push = no_push;
        own_ns += timed([&] { feed(stream); });
        display_push = SDL_UpdateRect;
        start_console(0);
        each_pass_ns += timed([&] { feed(stream); });
        VTerm* vt = library_alone();
        library_ns += timed([&] { feed_library(vt, stream, console_piece); });
        vterm_free(vt);
        bytes += static_cast<long long>(stream.size());
    }
    console_stop();
    state.counters["builtin_MB_per_s"] = bytes / builtin_ns * 1e3;
    state.counters["console_MB_per_s"] = bytes / console_ns * 1e3;
    state.counters["library_MB_per_s"] = bytes / library_ns * 1e3;
    state.counters["console_speedup"] = builtin_ns / console_ns;
    state.counters["console_over_library"] = console_ns / library_ns;
    state.counters["own_over_library"] = own_ns / library_ns;
    state.counters["each_pass_over_library"] = each_pass_ns / library_ns;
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

void BM_EditorKeystroke(benchmark::State& state) {
    compare(state, keystroke_stream());
}
BENCHMARK(BM_EditorKeystroke);

} // namespace

// An 8x16 font of every printable ASCII character, each glyph's rows its code
// and its complement, as a PSF2 file in memory would give it.
const BitmapFont& font_8x16() {
    static LoadedFont loaded;
    if (!loaded.ready()) {
        std::string file("\x72\xb5\x4a\x86", 4);
        for (uint32_t v : {0u, 32u, 1u, 95u, 16u, 16u, 8u})
            for (int i = 0; i < 4; ++i)
                file += static_cast<char>(v >> (8 * i) & 0xFF);
        for (int c = 32; c < 127; ++c)
            for (int r = 0; r < 16; ++r)
                file += static_cast<char>(r % 2 ? c : ~c);
        for (int c = 32; c < 127; ++c)
            file += std::string(1, static_cast<char>(c)) + "\xff";
        FontFile parsed;
        parse_font_file("8x16.psf", reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                        parsed);
        loaded.build("8x16.psf", parsed, nullptr);
    }
    return loaded.font();
}

// The console at a 640x480 panel's own pixels in an 8x16 font (80x26 cells)
// against the classic 320x240 screen in 6x10 (53x21) pushed twice its size,
// the same text filling each screen, in one loop: the cost per byte of each.
void BM_PanelOverScale2(benchmark::State& state) {
    setup_bench_display();
    SDL_Surface* video = SDL_SetVideoMode(640, 480, 16, 0);
    const SDL_PixelFormat* f = video->format;
    SDL_Surface* classic =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    SDL_Surface* picture = background_surface;
    SDL_Surface* big_picture =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    display_scale_box(picture, big_picture, 2, 0, 0, 320, 240);
    double ns[2] = {0, 0};
    long long bytes[2] = {0, 0};
    for (auto _ : state) {
        for (int panel = 0; panel <= 1; ++panel) {
            console_stop();
            SDL_FreeSurface(text_surface);
            if (panel) {
                display_scale_stop();
                set_screen_size(640, 480);
                text_height_with_keyboard = 420;
                set_terminal_font(font_8x16(), true);
                screen_surface = video;
                background_surface = big_picture;
            } else {
                set_screen_size(320, 240);
                text_height_with_keyboard = 210;
                set_geometry(1, true);
                display_scale_start(classic, video, 2);
                screen_surface = classic;
                background_surface = picture;
            }
            text_surface = create_text_layer(text_height);
            SDL_SetColorKey(text_surface, SDL_SRCCOLORKEY, 0);
            SDL_FillRect(text_surface, nullptr, 0);
            std::string stream;
            for (int r = 0; r < term_rows; ++r)
                stream += "\033[" + std::to_string(r + 1) + ";1H" + text_of(term_cols - 1, r);
            console_set_repertoire(ConsoleRepertoire::WholeFont);
            start_console(shipped_frame_ms);
            ns[panel] += timed([&] { feed(stream); });
            bytes[panel] += static_cast<long long>(stream.size());
        }
    }
    console_stop();
    display_scale_stop();
    set_screen_size(320, 240);
    text_height_with_keyboard = 210;
    SDL_FreeSurface(text_surface);
    text_surface = nullptr;
    background_surface = picture;
    SDL_FreeSurface(big_picture);
    SDL_FreeSurface(classic);
    setup_bench_display();
    state.counters["scale2_ns_per_byte"] = ns[0] / bytes[0];
    state.counters["panel_8x16_ns_per_byte"] = ns[1] / bytes[1];
    state.counters["ratio"] = (ns[1] / bytes[1]) / (ns[0] / bytes[0]);
}
BENCHMARK(BM_PanelOverScale2);

BENCHMARK_MAIN();
