// The program's own n x n scaling of its screen, and scale=auto's choice.
#include "display/display_scale.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/display_transform.h"
#include "display/window_scale.h"

namespace {

// The scale the program applies itself, none until started.
DisplayTransform scaling = {nullptr, nullptr, 0, 1};

Uint32 mode_flags = 0;

Uint16 divided_coordinate(Uint16 v, int n) {
    return static_cast<Uint16>(scale_divided(static_cast<Sint16>(v), n));
}

SDL_Surface* unscaled_mode() {
    return SDL_SetVideoMode(screen_width, screen_height, 16, mode_flags);
}

} // namespace

void display_ask_full_screen(bool on) {
    mode_flags = on ? SDL_FULLSCREEN : 0;
}

Uint32 display_mode_flags() {
    return mode_flags;
}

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
    SDL_Surface* video = SDL_SetVideoMode(320 * n, 240 * n, 16, mode_flags);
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
    scaling = {screen, video, 0, n};
    display_set_push(display_scale_push);
}

void display_scale_stop() {
    scaling = {nullptr, nullptr, 0, 1};
    display_set_push(SDL_UpdateRect);
}

int display_scale_factor() {
    return scaling.n;
}

void display_scale_box(SDL_Surface* from, SDL_Surface* to, int n, int x, int y, int w, int h) {
    display_transform_box(from, to, 0, n, x, y, w, h);
}

void SDLCALL display_scale_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    display_transform_push(scaling, surface, x, y, w, h);
}

void display_scale_pointer(SDL_Event* event) {
    const int factor = scaling.n;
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
        event->motion.xrel = static_cast<Sint16>(scale_divided(event->motion.xrel, factor));
        event->motion.yrel = static_cast<Sint16>(scale_divided(event->motion.yrel, factor));
        break;
    default:
        break;
    }
}
