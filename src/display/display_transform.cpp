// The one transformed push: the program's screen turned and blown up onto the video surface.
#include "display/display_transform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "display/display.h"

namespace {

// [x0, x1) x [y0, y1)
struct Box {
    int x0, y0, x1, y1;
};

// Where the box of a w x h picture lands once the picture is turned.
Box turned(Box b, int rotation, int w, int h) {
    switch (rotation) {
    case 90: // (x, y) -> (y, w - 1 - x)
        return {b.y0, w - b.x1, b.y1, w - b.x0};
    case 180: // (x, y) -> (w - 1 - x, h - 1 - y)
        return {w - b.x1, h - b.y1, w - b.x0, h - b.y0};
    case 270: // (x, y) -> (h - 1 - y, x)
        return {h - b.y1, b.x0, h - b.y0, b.x1};
    default:
        return b;
    }
}

// The box of from, clipped to it, turned, and clipped to what lands on to;
// false when nothing is left.
bool clipped_turned(const SDL_Surface* from, const SDL_Surface* to, int rotation, int n, Box b,
                    Box* t) {
    b = {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, from->w), std::min(b.y1, from->h)};
    if (b.x0 >= b.x1 || b.y0 >= b.y1)
        return false;
    *t = turned(b, rotation, from->w, from->h);
    t->x1 = std::min(t->x1, to->w / n);
    t->y1 = std::min(t->y1, to->h / n);
    return t->x0 < t->x1 && t->y0 < t->y1;
}

// Rows of count pixels, each n x n times (fixed_n: n known here, 0 for any):
// a row's pixels read from source on `step` bytes apart, the next row's from
// `row_step` bytes on; an upright row (a step of 2) is read as the array it is.
template <bool upright, int fixed_n>
void put_rows(const Uint8* source, std::ptrdiff_t step, std::ptrdiff_t row_step, Uint8* target,
              int to_pitch, int rows, int count, int any_n) {
    const int n = fixed_n != 0 ? fixed_n : any_n;
    const std::ptrdiff_t target_step = static_cast<std::ptrdiff_t>(n) * to_pitch;
    const size_t span = static_cast<size_t>(count) * static_cast<size_t>(n) * 2;
    for (int row = 0; row < rows; ++row, source += row_step, target += target_step) {
        auto pixel = [source, step](int i) {
            return *reinterpret_cast<const Uint16*>(upright ? source + 2 * i : source + step * i);
        };
        if (fixed_n == 1) {
            if (upright) {
                memcpy(target, source, span);
            } else {
                Uint16* dst = reinterpret_cast<Uint16*>(target);
                for (int i = 0; i < count; ++i)
                    dst[i] = pixel(i);
            }
        } else if (fixed_n == 2) {
            // Both rows at once, a pixel pair a store.
            Uint8* second = target + to_pitch;
            for (int i = 0; i < count; ++i) {
                Uint32 pair = pixel(i) * 0x10001u;
                memcpy(target + 4 * i, &pair, 4);
                memcpy(second + 4 * i, &pair, 4);
            }
        } else {
            Uint16* dst = reinterpret_cast<Uint16*>(target);
            for (int i = 0; i < count; ++i) {
                const Uint16 v = pixel(i);
                for (int k = 0; k < n; ++k)
                    dst[n * i + k] = v;
            }
            for (int k = 1; k < n; ++k)
                memcpy(target + k * to_pitch, target, span);
        }
    }
}

template <bool upright>
void put_rows_of(int n, const Uint8* source, std::ptrdiff_t step, std::ptrdiff_t row_step,
                 Uint8* target, int to_pitch, int rows, int count) {
    if (n == 1)
        put_rows<upright, 1>(source, step, row_step, target, to_pitch, rows, count, n);
    else if (n == 2)
        put_rows<upright, 2>(source, step, row_step, target, to_pitch, rows, count, n);
    else
        put_rows<upright, 0>(source, step, row_step, target, to_pitch, rows, count, n);
}

// The pixels of the turned box t, each n x n times onto to, read from the
// w x h picture from; to holds them all and is locked where it must be.
void transform_onto(const SDL_Surface* from, SDL_Surface* to, int rotation, int n, Box t) {
    const int w = from->w, h = from->h;
    const std::ptrdiff_t pitch = from->pitch;
    const Uint8* pixels = static_cast<const Uint8*>(from->pixels);
    // The box's first turned row: its first source pixel, the step to the
    // next pixel and to the next row's first, in bytes.
    const Uint8* source;
    std::ptrdiff_t step, row_step;
    switch (rotation) {
    case 90: // a column of the source, downwards; columns from the right
        source = pixels + t.x0 * pitch + (w - 1 - t.y0) * 2;
        step = pitch, row_step = -2;
        break;
    case 180: // a row of the source, backwards; rows from the bottom
        source = pixels + (h - 1 - t.y0) * pitch + (w - 1 - t.x0) * 2;
        step = -2, row_step = -pitch;
        break;
    case 270: // a column of the source, upwards; columns from the left
        source = pixels + (h - 1 - t.x0) * pitch + t.y0 * 2;
        step = -pitch, row_step = 2;
        break;
    default:
        source = pixels + t.y0 * pitch + t.x0 * 2;
        step = 2, row_step = pitch;
        break;
    }
    Uint8* target = static_cast<Uint8*>(to->pixels) + t.y0 * n * to->pitch + t.x0 * n * 2;
    const int rows = t.y1 - t.y0, count = t.x1 - t.x0;
    if (step == 2)
        put_rows_of<true>(n, source, step, row_step, target, to->pitch, rows, count);
    else
        put_rows_of<false>(n, source, step, row_step, target, to->pitch, rows, count);
}

// The box b of from transformed onto to; where it landed on to (in units of
// n pixels) in t, or false when nothing landed.
bool transformed(SDL_Surface* from, SDL_Surface* to, int rotation, int n, Box b, Box* t) {
    if (!clipped_turned(from, to, rotation, n, b, t) || !lock_surface(to))
        return false;
    transform_onto(from, to, rotation, n, *t);
    unlock_surface(to);
    return true;
}

} // namespace

void display_transform_box(SDL_Surface* from, SDL_Surface* to, int rotation, int n, int x, int y,
                           int w, int h) {
    Box t;
    transformed(from, to, rotation, n, {x, y, x + w, y + h}, &t);
}

void display_transform_push(const DisplayTransform& transform, SDL_Surface* surface, Sint32 x,
                            Sint32 y, Uint32 w, Uint32 h) {
    if (surface == nullptr || surface != transform.screen) {
        SDL_UpdateRect(surface, x, y, w, h);
        return;
    }
    // Once SDL is shut down there is no video surface to push to.
    SDL_Surface* video = transform.video;
    if (SDL_GetVideoSurface() != video)
        return;
    const int n = transform.n;
    // A side of 0 is the whole side, as SDL_UpdateRect reads it.
    Box b = {x, y, w == 0 ? surface->w : x + static_cast<int>(w),
             h == 0 ? surface->h : y + static_cast<int>(h)};
    Box t;
    if (!transformed(surface, video, transform.rotation, n, b, &t))
        return;
    SDL_UpdateRect(video, t.x0 * n, t.y0 * n, static_cast<Uint32>((t.x1 - t.x0) * n),
                   static_cast<Uint32>((t.y1 - t.y0) * n));
}
