// GENERAL "rotate": the picture turned by a quarter, a half or three quarters
// (counter-clockwise) on the display. The program draws on a 320x240 screen of
// its own and turns every box it pushes into the video surface (240x320 or
// 320x240), blown up n x n times where the program scales itself; pointer and
// touchscreen positions are turned back. And "rotate=auto": the framebuffer
// driver's own rotation where it reports one, else a quarter turn on a display
// taller than wide, else none.
#pragma once

#include <SDL.h>

// The value of "rotate=auto" until the display is known.
const int display_rotate_auto = -1;

// A value of the key: 0, 90, 180, 270 or display_rotate_auto; no value is 0,
// anything else is reported on standard error and gives 0.
int display_rotate_from_text(const char* text);

// What "auto" chooses for a display of w x h whose driver reports the turn
// `reported` (90, 180 or 270; anything else is none reported).
int rotation_for_display(int w, int h, int reported);
// The turn the framebuffer `device` reports (its sysfs "rotate" under
// sysfs_class, else FBIOGET_VSCREENINFO's field), as 90, 180 or 270; 0 when it
// reports none or cannot be read. The driver's value counts as fbcon's: 1 the
// picture turned clockwise, 2 upside down, 3 counter-clockwise.
int framebuffer_reported_rotation(const char* device, const char* sysfs_class);
// "auto" for the display SDL reports (its framebuffer asked only under SDL's
// framebuffer driver); SDL's video must be started and no mode set yet.
int rotation_for_reported_display();

// After SDL_Init, in place of display_scale_open: the screen the program draws
// on, or null when not even an upright 320x240 can be had. Unturned (0, or
// "auto" choosing 0) it is display_scale_open(scale) itself. A turn the video
// modes cannot have is reported on standard error and the picture stays
// upright; a scale they cannot have with the turn, likewise, gives 1.
SDL_Surface* display_rotate_open(int rotation, int scale);

// From now on, boxes pushed from screen go turned by `rotation` onto video,
// each pixel n x n times (16 bits each, the same pixel format); display_push
// becomes display_rotate_push. Rotation 0 is display_rotate_stop.
void display_rotate_start(SDL_Surface* screen, SDL_Surface* video, int rotation, int n);
// Back to an upright picture, display_push to SDL_UpdateRect.
void display_rotate_stop();
// The turn the program applies: 0 unless started.
int display_rotation();
// A display_push: a box of the turned screen, turned onto the video surface
// and updated there; any other surface as SDL_UpdateRect does.
void SDLCALL display_rotate_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
// The box (x, y, w, h) of from, turned by `rotation` and each pixel n x n
// times onto to; the box is clipped to from and to what lands on to. Both
// surfaces hold 16-bit pixels.
void display_rotate_box(SDL_Surface* from, SDL_Surface* to, int rotation, int n, int x, int y,
                        int w, int h);

// A mouse event's coordinates, divided by the scale and turned back.
void display_rotate_pointer(SDL_Event* event);
// A touchscreen position on the turned display (its own pixels, unscaled)
// turned back to the screen's.
void display_rotate_point(int* x, int* y);
