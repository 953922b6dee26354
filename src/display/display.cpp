// The display: the screen and its layers, SDL's lifetime, the pushes to the
// display and the locks around direct pixel writes.
#include "display/display.h"

#include <algorithm>
#include <cstdio>

int screen_width = classic_screen_width;
int screen_height = classic_screen_height;

void set_screen_size(int w, int h) {
    screen_width = w;
    screen_height = h;
}

SDL_Surface* screen_surface = nullptr;
SDL_Surface* background_surface = nullptr;
SDL_Surface* text_surface = nullptr;

bool sdl_active = false;

bool display_start(Uint32 subsystems) {
    if (SDL_Init(subsystems) < 0)
        return false;
    sdl_active = true;
    return true;
}

SDL_Surface* create_text_layer(int height) {
    SDL_Surface* layer =
        SDL_CreateRGBSurface(0, screen_width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (layer == nullptr)
        printf("Unable to create %dx%d surface: %s\n", screen_width, height, SDL_GetError());
    return layer;
}

// While held: the box around the screen's pushes gathered since display_hold.
static bool pushes_gathered = false;
static bool gathered_any = false;
static int gathered_x0, gathered_y0, gathered_x1, gathered_y1;

// A partial update pushed that SDL may not have shown yet.
static bool update_unshown = false;

void display_shutdown() {
    forget_picture_copy();
    update_unshown = false;
    pushes_gathered = gathered_any = false;
    SDL_Quit();
    sdl_active = false;
    screen_surface = nullptr;
    text_surface = nullptr;
    background_surface = nullptr;
}

DisplayPush display_push = SDL_UpdateRect;

void display_set_push(DisplayPush push) {
    display_push = push;
}

// SDL 1.2 over SDL 2 (versions 1.2.50 on) shows a partial update only at a
// later update or event poll; the whole screen it shows at once.
static bool partial_updates_deferred() {
    static const bool deferred = [] {
        const SDL_version* v = SDL_Linked_Version();
        return v->major == 1 && v->minor == 2 && v->patch >= 50;
    }();
    return deferred;
}

void display_hold() {
    pushes_gathered = true;
}

void display_release() {
    if (!pushes_gathered)
        return;
    pushes_gathered = false;
    if (!gathered_any)
        return;
    gathered_any = false;
    // Held back by SDL, a partial push would want a whole one after it to be seen.
    if (partial_updates_deferred())
        display_update(screen_surface, 0, 0, 0, 0);
    else
        display_update(screen_surface, gathered_x0, gathered_y0, gathered_x1 - gathered_x0,
                       gathered_y1 - gathered_y0);
}

void display_update(SDL_Surface* surface, int x, int y, int w, int h) {
    if (surface == nullptr)
        return;
    bool whole = x == 0 && y == 0 && (w == 0 || w == surface->w) && (h == 0 || h == surface->h);
    if (pushes_gathered && surface == screen_surface) {
        int x1 = whole ? surface->w : x + w, y1 = whole ? surface->h : y + h;
        if (whole)
            x = y = 0;
        if (!gathered_any) {
            gathered_x0 = x, gathered_y0 = y, gathered_x1 = x1, gathered_y1 = y1;
            gathered_any = true;
        } else {
            gathered_x0 = std::min(gathered_x0, x), gathered_y0 = std::min(gathered_y0, y);
            gathered_x1 = std::max(gathered_x1, x1), gathered_y1 = std::max(gathered_y1, y1);
        }
        return;
    }
    if (surface == screen_surface)
        update_unshown = !whole && partial_updates_deferred();
    display_push(surface, x, y, static_cast<Uint32>(w), static_cast<Uint32>(h));
}

bool display_update_unshown() {
    return update_unshown && display_live();
}

void display_show() {
    if (display_update_unshown())
        display_update(screen_surface, 0, 0, 0, 0);
}

bool lock_failed() {
    fprintf(stderr, "Unable to lock_surface\n");
    return false;
}

bool surface_opaque(const SDL_Surface* s) {
    return (s->flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY)) == 0;
}

bool same_16bit_format(const SDL_Surface* a, const SDL_Surface* b) {
    const SDL_PixelFormat* f = a->format;
    const SDL_PixelFormat* g = b->format;
    return f->BitsPerPixel == 16 && g->BitsPerPixel == 16 && f->Rmask == g->Rmask &&
           f->Gmask == g->Gmask && f->Bmask == g->Bmask && f->Amask == 0 && g->Amask == 0;
}

// An opaque picture of another format converted to the screen's once, as a
// blit onto the screen converts it, and the picture it was made from.
static SDL_Surface* picture_copy = nullptr;
static SDL_Surface* picture_copied_from = nullptr;

void forget_picture_copy() {
    if (picture_copy != nullptr)
        SDL_FreeSurface(picture_copy);
    picture_copy = nullptr;
    picture_copied_from = nullptr;
}

void copy_picture() {
    forget_picture_copy();
    SDL_Surface* picture = background_surface;
    if (picture == nullptr || screen_surface == nullptr || !surface_opaque(picture) ||
        same_16bit_format(picture, screen_surface))
        return;
    picture_copy = SDL_ConvertSurface(picture, screen_surface->format, SDL_SWSURFACE);
    if (picture_copy != nullptr)
        picture_copied_from = picture;
}

// The opaque picture in the screen's format, or null.
SDL_Surface* picture_as_screen() {
    SDL_Surface* picture = background_surface;
    if (picture == nullptr || !surface_opaque(picture))
        return nullptr;
    if (same_16bit_format(picture, screen_surface))
        return picture;
    if (picture == picture_copied_from && same_16bit_format(picture_copy, screen_surface))
        return picture_copy;
    return nullptr;
}

void show_background() {
    if (background_surface != nullptr && screen_surface != nullptr)
        SDL_UpperBlit(background_surface, nullptr, screen_surface, nullptr);
    display_update(screen_surface, 0, 0, 0, 0);
}
