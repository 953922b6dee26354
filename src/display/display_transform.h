// The one transformed push: boxes of the program's own 320x240 screen, turned
// by a quarter, a half or three quarters and each pixel blown up n x n times,
// onto the video surface. The program's scaling and its turn both push through it.
#pragma once

#include <SDL.h>

// The screen shown on video turned by `rotation` (0, 90, 180 or 270 degrees
// counter-clockwise), each pixel n x n times; both hold 16-bit pixels of one format.
struct DisplayTransform {
    SDL_Surface* screen;
    SDL_Surface* video;
    int rotation;
    int n;
};

// The box (x, y, w, h) of from, turned by `rotation` and each pixel n x n
// times onto to; the box is clipped to from and to what lands on to, and to is
// locked while it is written. Both surfaces hold 16-bit pixels.
void display_transform_box(SDL_Surface* from, SDL_Surface* to, int rotation, int n, int x, int y,
                           int w, int h);

// What a display_push does under the transform: a box of its screen (a side
// of 0 is the whole side) transformed onto its video surface and updated
// there, nothing once SDL has another video surface (or none), and any other
// surface as SDL_UpdateRect does.
void display_transform_push(const DisplayTransform& transform, SDL_Surface* surface, Sint32 x,
                            Sint32 y, Uint32 w, Uint32 h);

// A pointer's coordinate or movement on the video surface divided by the
// scale n, rounded down: a pointer left of or above the window stays outside.
inline int scale_divided(int v, int n) {
    return v >= 0 ? v / n : -((-v + n - 1) / n);
}
