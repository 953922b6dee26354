// The program's own n x n scaling of its screen, and scale=auto's choice.
#include "display/display_scale.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/window_scale.h"

namespace {

SDL_Surface* scaled_screen = nullptr;
SDL_Surface* scaled_video = nullptr;
int factor = 1;
// The part of the screen that lands on the video surface.
int limit_w = 0, limit_h = 0;

// Floor division: a pointer left of or above the window stays outside.
int divided(int v, int n) {
    return v >= 0 ? v / n : -((-v + n - 1) / n);
}

Uint16 divided_coordinate(Uint16 v, int n) {
    return static_cast<Uint16>(divided(static_cast<Sint16>(v), n));
}

// The pixels [x0, x1) x [y0, y1) of from, each n x n times onto to, which
// holds them all; to is locked where it must be.
void blow_up(const SDL_Surface* from, SDL_Surface* to, int n, int x0, int y0, int x1, int y1) {
    const int count = x1 - x0;
    const size_t span = static_cast<size_t>(count * n * 2); // bytes of one blown-up row
    const Uint8* source = static_cast<const Uint8*>(from->pixels) + y0 * from->pitch + x0 * 2;
    Uint8* target = static_cast<Uint8*>(to->pixels) + y0 * n * to->pitch + x0 * n * 2;
    for (int sy = y0; sy < y1; ++sy, source += from->pitch, target += n * to->pitch) {
        const Uint16* src = reinterpret_cast<const Uint16*>(source);
        if (n == 2) {
            // Both rows at once, a pixel pair a store.
            Uint8* second = target + to->pitch;
            for (int i = 0; i < count; ++i) {
                Uint32 pair = src[i] * 0x10001u;
                memcpy(target + 4 * i, &pair, 4);
                memcpy(second + 4 * i, &pair, 4);
            }
            continue;
        }
        Uint16* dst = reinterpret_cast<Uint16*>(target);
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < n; ++k)
                dst[n * i + k] = src[i];
        for (int k = 1; k < n; ++k)
            memcpy(target + k * to->pitch, target, span);
    }
}

SDL_Surface* unscaled_mode() {
    return SDL_SetVideoMode(320, 240, 16, 0);
}

} // namespace

int display_scale_from_text(const char* text) {
    if (text != nullptr && strcmp(text, "auto") == 0)
        return display_scale_auto;
    return window_scale_from_text(text);
}

int scale_for_display(int w, int h) {
    if (w <= 0 || h <= 0)
        return 1;
    int n = std::min(w / 320, h / 240);
    return std::max(1, std::min(n, window_scale_max));
}

int scale_for_reported_display() {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    return info == nullptr ? 1 : scale_for_display(info->current_w, info->current_h);
}

void display_scale_prepare(int scale) {
    if (!sdl_scales_window())
        return;
    if (scale != display_scale_auto)
        apply_window_scale(scale);
    else // read by SDL_Init; the scale itself comes once the display is known
        setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
}

SDL_Surface* display_scale_open(int scale) {
    int n = scale == display_scale_auto ? scale_for_reported_display() : scale;
    if (sdl_scales_window()) {
        // sdl12-compat takes its window scaling when the mode is set.
        if (scale == display_scale_auto)
            apply_window_scale(n);
        return unscaled_mode();
    }
    if (n <= 1)
        return unscaled_mode();
    SDL_Surface* video = SDL_SetVideoMode(320 * n, 240 * n, 16, 0);
    if (video == nullptr || video->format->BytesPerPixel != 2) {
        fprintf(stderr, "scale=%d ignored: no %dx%d video mode (%s); the screen stays 320x240\n", n,
                320 * n, 240 * n, video == nullptr ? SDL_GetError() : "not 16 bits");
        return unscaled_mode();
    }
    const SDL_PixelFormat* f = video->format;
    SDL_Surface* screen =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    if (screen == nullptr) {
        fprintf(stderr, "scale=%d ignored: no 320x240 screen to scale (%s)\n", n, SDL_GetError());
        return unscaled_mode();
    }
    display_scale_start(screen, video, n);
    return screen;
}

void display_scale_start(SDL_Surface* screen, SDL_Surface* video, int n) {
    scaled_screen = screen;
    scaled_video = video;
    factor = n;
    limit_w = screen && video ? std::min(screen->w, video->w / n) : 0;
    limit_h = screen && video ? std::min(screen->h, video->h / n) : 0;
    display_set_push(display_scale_push);
}

void display_scale_stop() {
    scaled_screen = scaled_video = nullptr;
    factor = 1;
    display_set_push(SDL_UpdateRect);
}

int display_scale_factor() {
    return factor;
}

void display_scale_box(SDL_Surface* from, SDL_Surface* to, int n, int x, int y, int w, int h) {
    // Clipped to the source, then to what of it lands on the target.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min({x + w, from->w, to->w / n}), y1 = std::min({y + h, from->h, to->h / n});
    if (x0 >= x1 || y0 >= y1)
        return;
    if (SDL_MUSTLOCK(to) && SDL_LockSurface(to) < 0)
        return;
    blow_up(from, to, n, x0, y0, x1, y1);
    if (SDL_MUSTLOCK(to))
        SDL_UnlockSurface(to);
}

void SDLCALL display_scale_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    if (surface == nullptr || surface != scaled_screen) {
        SDL_UpdateRect(surface, x, y, w, h);
        return;
    }
    // Once SDL is shut down there is no video surface to push to.
    if (SDL_GetVideoSurface() != scaled_video)
        return;
    // A side of 0 is the whole side, as SDL_UpdateRect reads it.
    int x0 = std::max<int>(x, 0), y0 = std::max<int>(y, 0);
    int x1 = w == 0 ? limit_w : std::min<int>(x + static_cast<int>(w), limit_w);
    int y1 = h == 0 ? limit_h : std::min<int>(y + static_cast<int>(h), limit_h);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (SDL_MUSTLOCK(scaled_video) && SDL_LockSurface(scaled_video) < 0)
        return;
    blow_up(surface, scaled_video, factor, x0, y0, x1, y1);
    if (SDL_MUSTLOCK(scaled_video))
        SDL_UnlockSurface(scaled_video);
    SDL_UpdateRect(scaled_video, x0 * factor, y0 * factor, static_cast<Uint32>((x1 - x0) * factor),
                   static_cast<Uint32>((y1 - y0) * factor));
}

void display_scale_pointer(SDL_Event* event) {
    if (factor == 1)
        return;
    switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event->button.x = divided_coordinate(event->button.x, factor);
        event->button.y = divided_coordinate(event->button.y, factor);
        break;
    case SDL_MOUSEMOTION:
        event->motion.x = divided_coordinate(event->motion.x, factor);
        event->motion.y = divided_coordinate(event->motion.y, factor);
        event->motion.xrel = static_cast<Sint16>(divided(event->motion.xrel, factor));
        event->motion.yrel = static_cast<Sint16>(divided(event->motion.yrel, factor));
        break;
    default:
        break;
    }
}
