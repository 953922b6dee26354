#include "fuzz_display.h"

#include <cstdlib>

#include <SDL.h>

#include "screen/terminal.h"

void fuzz_check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void fuzz_open_screen() {
    if (screen_surface != nullptr)
        return;
    // SDL_Init reads this variable, so it must be set first.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    fuzz_check(SDL_Init(SDL_INIT_VIDEO) == 0);
    sdl_active = true;
    screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
    fuzz_check(screen_surface != nullptr);
}

void fuzz_fresh_display() {
    fuzz_open_screen();
    if (text_surface != nullptr)
        SDL_FreeSurface(text_surface);
    if (background_surface != nullptr)
        SDL_FreeSurface(background_surface);
    // Not rebuilt here; a stale pointer would be freed again next time.
    background_surface = nullptr;
    // Takes its height from text_height, so set the geometry beforehand.
    text_surface = SDL_CreateRGBSurface(0, 320, text_height, 16, 0xF800, 0x07E0, 0x001F, 0);
    fuzz_check(text_surface != nullptr);
    SDL_FillRect(screen_surface, nullptr, 0);
}
