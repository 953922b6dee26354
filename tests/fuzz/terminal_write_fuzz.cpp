// libFuzzer target for terminal_write: any bytes, cut into calls at any points,
// through the real text screen on SDL's dummy driver.
//
// Input: one set-up byte, then chunks, each a length byte and that many bytes
// (the last one may be shorter); every chunk is one call of terminal_write.
// Set-up byte: bit 0 the 4x6 font, bit 1 without the on-screen keyboard,
// bit 2 a background picture smaller than the screen, bit 3 the built-in
// interpreter's pushes gathered (frame_ms=16, shown after every call), bits
// 4-7 the emulation (built-in, console, console as shipped, modulo three).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "console/console.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "fuzz_display.h"
#include "interp/gathering.h"
#include "screen/terminal.h"
#include "test_support.h"

namespace {

const auto check = fuzz_check;

// The built-in interpreter: in a state of its own machine, parameters bounded.
// It keeps no scrollback: the text layer, checked after every call, is all.
bool builtin_settled() {
    bool state_known = escape_state >= Escape && escape_state <= PrivateParam;
    return (in_escape == 0 || in_escape == 1) && state_known && csi_param1 >= 0 &&
           csi_param1 <= 1000000 && csi_param2 >= 0 && csi_param2 <= 1000000;
}

void builtin_start() {
    console_stop();
    reset_terminal_state();
}

// The console emulation: its scrollback within the bound it was started with,
// the view never paged further back than the lines it holds.
const int console_scrollback = 50;

void console_begin() {
    reset_terminal_state();
    console_set_repertoire(ConsoleRepertoire::Latin1);
    console_palette_choose(nullptr);
    console_start(console_scrollback);
}

// As shipped: every glyph of the font, the Linux console's colours.
void console_as_shipped_begin() {
    reset_terminal_state();
    console_set_repertoire(ConsoleRepertoire::WholeFont);
    console_palette_choose(linux_console_palette);
    console_start(console_scrollback);
}

bool console_settled() {
    return console_active() && console_scrollback_count() >= 0 &&
           console_scrollback_count() <= console_scrollback && console_view_offset() >= 0 &&
           console_view_offset() <= console_scrollback_count();
}

struct Emulation {
    const char* name;
    // Called once the display is set up for the input.
    void (*start)();
    // The emulation's own state is sound and bounded (scrollback included).
    bool (*settled)();
    // Ends whatever sequence is open (the console's also resets its modes).
    const char* restart;
};

// The emulations an input can run through, picked by the set-up byte.
const Emulation emulations[] = {
    {"built-in", builtin_start, builtin_settled, "\a"},
    {"console", console_begin, console_settled,
     "\x18\x1b"
     "c"},
    {"console as shipped", console_as_shipped_begin, console_settled,
     "\x18\x1b"
     "c"},
};
const int emulation_count = static_cast<int>(sizeof emulations / sizeof emulations[0]);

// The keyboard area of the screen as painted before the input: nothing may change it.
std::vector<Uint8> below_text;

void paint_below_text() {
    Uint8* pixels = static_cast<Uint8*>(screen_surface->pixels);
    for (int y = text_height; y < 240; ++y) {
        Uint16* row = reinterpret_cast<Uint16*>(pixels + y * screen_surface->pitch);
        for (int x = 0; x < 320; ++x)
            row[x] = static_cast<Uint16>(0x5A5A ^ (x * 7) ^ (y * 131));
    }
    const Uint8* from = pixels + text_height * screen_surface->pitch;
    const Uint8* end = pixels + 240 * screen_surface->pitch;
    below_text.assign(from, end);
}

bool below_text_untouched() {
    const Uint8* from =
        static_cast<Uint8*>(screen_surface->pixels) + text_height * screen_surface->pitch;
    return below_text.empty() || memcmp(from, below_text.data(), below_text.size()) == 0;
}

bool in_grid(int pos) {
    return pos >= 0 && pos < term_cols * term_rows;
}

// After every call, the drawing shown: the cursor in the grid, every push inside the text area,
// the keyboard area as it was, the text layer the same surface and size.
void check_after_call(const Emulation& emulation, SDL_Surface* layer) {
    // What a gathering emulation holds is shown, as the main loop shows it.
    terminal_show(false);
    check(in_grid(cursor_pos));
    check(in_grid(saved_cursor_pos));
    check(cursor_drawn_at == -1 || in_grid(cursor_drawn_at));
    for (const Push& p : pushes()) {
        check(p.surface == screen_surface);
        check(p.x >= 0 && p.y >= 0 && p.w > 0 && p.h > 0);
        check(p.x + p.w <= 320 && p.y + p.h <= text_height);
    }
    pushes().clear();
    check(below_text_untouched());
    check(text_surface == layer && layer->w == 320 && layer->h == text_height);
    check(emulation.settled());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t setup = data[0];
    const Emulation& emulation = emulations[(setup >> 4) % emulation_count];
    set_geometry((setup & 1) ? 2 : 1, (setup & 2) == 0);
    fuzz_fresh_display();
    reset_terminal_state();
    SDL_SetColorKey(text_surface, SDL_SRCCOLORKEY, static_cast<Uint16>(default_bg));
    SDL_FillRect(text_surface, nullptr, static_cast<Uint16>(default_bg));
    if (setup & 4)
        install_background(0x39E7, 200, 150);
    emulation.start();
    if (emulation.start == builtin_start)
        interpreter_start((setup & 8) ? 16 : 0);
    paint_below_text();
    record_pushes(true);
    SDL_Surface* layer = text_surface;

    size_t at = 1;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        terminal_write(reinterpret_cast<const char*>(data + at), static_cast<int>(length));
        at += length;
        check_after_call(emulation, layer);
    }

    // Once the open sequence is ended, the next ESC starts afresh.
    feed(emulation.restart);
    feed("\x1b[5;7H");
    check(in_escape == 0 && escape_state == Escape);
    check(cursor_pos == 4 * term_cols + 6);
    feed("x");
    check(cursor_pos == 4 * term_cols + 7);
    check_after_call(emulation, layer);
    record_pushes(false);
    // Shown and settled by the last check; the next input may be another emulation's.
    interpreter_gather(0);
    return 0;
}
