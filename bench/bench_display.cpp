#include "bench_display.h"

#include <cstdlib>

#include "emulation/emulation.h"
#include "interp/escape.h"
#include "screen/terminal.h"

void setup_bench_display() {
    // Set before SDL_Init, which reads the variable when it picks its video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        SDL_Init(SDL_INIT_VIDEO);
    set_geometry(1, true);
    screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
    SDL_ShowCursor(0); // as the program does
    if (text_surface == nullptr)
        text_surface = SDL_CreateRGBSurface(0, 320, text_height, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (background_surface == nullptr) {
        background_surface = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
        SDL_FillRect(background_surface, nullptr, 0x1234);
    }
    // Pixels of value 0 are skipped when the text layer is blitted, so filling it with 0 lets the
    // whole background show through.
    SDL_SetColorKey(text_surface, SDL_SRCCOLORKEY, 0);
    SDL_FillRect(text_surface, nullptr, 0);
    cursor_pos = 0;
    cursor_drawn_at = -1;
    current_fg = default_fg = 0xffff;
    current_bg = default_bg = 0;
    in_escape = 0;
    escape_state = Escape;
}
