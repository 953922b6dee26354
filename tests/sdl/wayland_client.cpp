// A small SDL 1.2 program for the Wayland driver's test (tests/sdl/wayland.sh):
// it opens a full-screen 320x240 16-bit mode, draws a picture in several
// pushes of a few rectangles each (some drawn over again before they can be
// shown), writes what the screen must show as a PPM (argv[1], each channel
// widened to 8 bits as the compositor does), then reports on standard output,
// a line each, the driver's name, "drawn", every key pressed and released
// (SDL's keysym and unicode), each motion of the pointer and each of its
// buttons, and "quit" when SDL_QUIT
// comes, and exits 0; once drawn, its window's title becomes "drawn". With a
// second argument "ignore-first-quit" it lets the first SDL_QUIT go ("quit
// ignored"), as a program that empties SDL's queue at the wrong moment would,
// and ends on the next; with "cursor" it keeps SDL's cursor shown (SDL draws
// it into the screen and pushes it at each motion).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>

namespace {

const int width = 320, height = 240;

uint16_t rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(((r & 0x1F) << 11) | ((g & 0x3F) << 5) | (b & 0x1F));
}

void fill(SDL_Surface* screen, const SDL_Rect& rect, uint16_t colour) {
    SDL_Rect r = rect;
    SDL_FillRect(screen, &r, colour);
}

// Every pixel differs from its neighbours in some channel, so that a rectangle
// pushed to the wrong place or left stale shows.
void draw_pattern(SDL_Surface* screen) {
    SDL_LockSurface(screen);
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < width; ++x)
            row[x] = rgb565(x & 31, (x + y) & 63, y & 31);
    }
    SDL_UnlockSurface(screen);
}

bool write_expected(SDL_Surface* screen, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> line(width * 3);
    for (int y = 0; y < height; ++y) {
        auto* row =
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(screen->pixels) + y * screen->pitch);
        for (int x = 0; x < width; ++x) {
            unsigned p = row[x], r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            line[x * 3] = static_cast<unsigned char>((r << 3) | (r >> 2));
            line[x * 3 + 1] = static_cast<unsigned char>((g << 2) | (g >> 4));
            line[x * 3 + 2] = static_cast<unsigned char>((b << 3) | (b >> 2));
        }
        std::fwrite(line.data(), 1, line.size(), f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* option = argc == 3 ? argv[2] : "";
    if (argc < 2 || argc > 3 ||
        (argc == 3 && std::strcmp(option, "ignore-first-quit") != 0 &&
         std::strcmp(option, "cursor") != 0)) {
        std::fprintf(stderr, "Usage: %s EXPECTED.ppm [ignore-first-quit|cursor]\n", argv[0]);
        return 2;
    }
    bool ignore_quit = std::strcmp(option, "ignore-first-quit") == 0;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_WM_SetCaption("The Wayland test", "test");
    SDL_Surface* screen = SDL_SetVideoMode(width, height, 16, SDL_SWSURFACE | SDL_FULLSCREEN);
    if (!screen) {
        std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    char name[32] = "";
    SDL_VideoDriverName(name, sizeof name);
    std::printf("driver %s\n", name);
    SDL_EnableUNICODE(1);
    if (std::strcmp(option, "cursor") != 0)
        SDL_ShowCursor(SDL_DISABLE);

    // The whole screen, then blocks: the first ones each given the time to be
    // shown (so that both buffers take turns and each must catch up with what
    // went into the other), the last ones pushed faster than the compositor
    // shows them; a block drawn twice, the second time before the first could
    // be shown.
    draw_pattern(screen);
    SDL_UpdateRect(screen, 0, 0, 0, 0);
    const SDL_Rect blocks[] = {{10, 10, 60, 40}, {250, 5, 70, 30},   {0, 200, 320, 40},
                               {100, 100, 1, 1}, {300, 220, 20, 20}, {150, 60, 40, 120},
                               {0, 0, 2, 240},   {318, 120, 2, 2}};
    const unsigned shown_each = 5;
    for (unsigned i = 0; i < sizeof blocks / sizeof blocks[0]; ++i) {
        fill(screen, blocks[i],
             rgb565(static_cast<int>(i * 4), static_cast<int>(63 - i * 7),
                    static_cast<int>(31 - i * 3)));
        SDL_Rect r = blocks[i];
        SDL_UpdateRects(screen, 1, &r);
        for (int wait = 0; i < shown_each && wait < 5; ++wait) {
            SDL_Delay(10);
            SDL_PumpEvents();
        }
    }
    SDL_Rect twice = {40, 150, 50, 30};
    fill(screen, twice, rgb565(31, 0, 0));
    SDL_UpdateRects(screen, 1, &twice);
    fill(screen, twice, rgb565(0, 0, 31));
    SDL_UpdateRects(screen, 1, &twice);
    if (!write_expected(screen, argv[1])) {
        std::fprintf(stderr, "Cannot write %s\n", argv[1]);
        SDL_Quit();
        return 1;
    }
    std::printf("drawn\n");
    // Said to the compositor too, as the window's title.
    SDL_WM_SetCaption("drawn", "test");

    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
            std::printf("down %d %d\n", event.key.keysym.sym, event.key.keysym.unicode);
            break;
        case SDL_KEYUP:
            std::printf("up %d\n", event.key.keysym.sym);
            break;
        case SDL_MOUSEMOTION:
            std::printf("motion %d %d\n", event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            std::printf("button %d %s %d %d\n", event.button.button,
                        event.type == SDL_MOUSEBUTTONDOWN ? "down" : "up", event.button.x,
                        event.button.y);
            break;
        case SDL_QUIT:
            if (ignore_quit) {
                ignore_quit = false;
                std::printf("quit ignored\n");
                break;
            }
            std::printf("quit\n");
            SDL_Quit();
            return 0;
        }
    }
    std::fprintf(stderr, "SDL_WaitEvent: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
}
