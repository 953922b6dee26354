// The display: the screen and its layers, SDL's lifetime, the pushes to the
// display and the locks around direct pixel writes.
#pragma once

#include <SDL.h>

// The screen of the original handheld, in pixels: the screen's size but
// where the console draws in a font file's font at the display's own pixels.
const int classic_screen_width = 320;
const int classic_screen_height = 240;
// The screen's size in pixels: the classic one, or the display's
// (set_screen_size, before the video mode is set).
extern int screen_width;
extern int screen_height;
void set_screen_size(int w, int h);

extern SDL_Surface* screen_surface;
extern SDL_Surface* background_surface;
extern SDL_Surface* text_surface;

// True from a successful display_start until display_shutdown.
extern bool sdl_active;
// SDL_Init with the subsystems given; false, with SDL's error to read, when it fails.
bool display_start(Uint32 subsystems);
// True while the screen and text layer exist and SDL has not been shut down.
inline bool display_live() {
    return screen_surface != nullptr && text_surface != nullptr;
}
// SDL_Quit, after which nothing draws any more.
void display_shutdown();

// The one place that pushes pixels of a surface to the display.
void display_update(SDL_Surface* surface, int x, int y, int w, int h);
// From display_hold to display_release the pushes of the screen are only
// gathered; the release makes one push of the box around them (of the whole
// screen where SDL holds partial updates back), so that it is shown at once.
void display_hold();
void display_release();
// Whether a partial update was pushed that SDL may hold back (sdl12-compat
// does, until a later update or event poll), and the push that shows it.
bool display_update_unshown();
void display_show();
// What display_update calls: SDL_UpdateRect, the scaled push while the
// program scales the screen itself, or a recorder in tests.
typedef void(SDLCALL* DisplayPush)(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
extern DisplayPush display_push;
// The push display_update calls from now on.
void display_set_push(DisplayPush push);

// A 16-bit text layer as wide as the screen; null, with a message, when it
// cannot be made.
SDL_Surface* create_text_layer(int height);

// Whether SDL wants the surface locked while its pixels are touched.
inline bool surface_needs_lock(const SDL_Surface* surface) {
    return surface->offset != 0 || (surface->flags & 0x4005) != 0;
}
// Reports a lock that failed; false.
bool lock_failed();
// Return false when the lock failed; the caller must not touch the pixels then.
inline bool lock_surface(SDL_Surface* surface) {
    if (surface == nullptr)
        return false;
    if (surface_needs_lock(surface) && SDL_LockSurface(surface) < 0)
        return lock_failed();
    return true;
}
inline void unlock_surface(SDL_Surface* surface) {
    if (surface != nullptr && surface_needs_lock(surface))
        SDL_UnlockSurface(surface);
}

// Whether the w x h block at (x, y) lies wholly inside the surface.
inline bool block_inside(SDL_Surface* s, long long x, long long y, long long w, long long h) {
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= s->w && y + h <= s->h &&
           (x + w) * 2 <= s->pitch;
}
inline Uint16* pixel_row(SDL_Surface* s, int y) {
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

// Neither colour-keyed nor blended.
bool surface_opaque(const SDL_Surface* s);
bool same_16bit_format(const SDL_Surface* a, const SDL_Surface* b);
// The background picture in the screen's format: made again when the picture
// changes, forgotten at shutdown; picture_as_screen gives it, or the picture
// itself when it has the screen's format, or null for one that is not opaque.
void copy_picture();
void forget_picture_copy();
SDL_Surface* picture_as_screen();
// Copies background_surface (if any) onto the screen and updates it all.
void show_background();
