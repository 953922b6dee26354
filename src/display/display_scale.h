// GENERAL "scale" where SDL cannot scale its window (the classic SDL 1.2):
// the video mode is 320n x 240n, the program draws on a 320x240 screen of its
// own and blows every box it pushes up n x n times (nearest neighbour);
// pointer coordinates are divided back. And "scale=auto": the largest n the
// display SDL reports at start holds, under either SDL.
#pragma once

#include <SDL.h>

// The value window_scale holds for "scale=auto".
const int display_scale_auto = 0;

// window_scale_from_text, with "auto" read as display_scale_auto.
int display_scale_from_text(const char* text);

// The largest n from 1 to window_scale_max whose 320n x 240n fits a display of
// w x h; 1 when nothing is reported (a side of 0) or nothing fits.
int scale_for_display(int w, int h);
// scale_for_display of the display SDL reports; SDL's video must be started
// and no mode set yet (after it, SDL reports the mode).
int scale_for_reported_display();

// GENERAL "fullscreen": every video mode from now on asked for with
// SDL_FULLSCREEN (a compositor's window then fills its output), or without;
// and the flags a mode is asked with.
void display_ask_full_screen(bool on);
Uint32 display_mode_flags();

// Before SDL_Init, in place of apply_window_scale: a number under sdl12-compat
// is its own window scaling, as before; nothing otherwise.
void display_scale_prepare(int scale);
// After SDL_Init, in place of SDL_SetVideoMode(320, 240, 16, 0): the screen the
// program draws on, or null when not even 320x240 can be had. A scale the
// video mode cannot have is reported on standard error and 320x240 is used.
SDL_Surface* display_scale_open(int scale);

// From now on, boxes pushed from screen go n x n times onto video (16 bits
// each, the same pixel format); display_push becomes display_scale_push.
void display_scale_start(SDL_Surface* screen, SDL_Surface* video, int n);
// Back to no scaling of the program's own, display_push to SDL_UpdateRect.
void display_scale_stop();
// The scale the program applies itself: 1 unless started.
int display_scale_factor();
// A display_push: a box of the scaled screen, blown up onto the video
// surface and updated there; any other surface as SDL_UpdateRect does.
void SDLCALL display_scale_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
// The box (x, y, w, h) of from, each pixel n x n times at (x n, y n) of to;
// the box is clipped to from and to. Both surfaces hold 16-bit pixels.
void display_scale_box(SDL_Surface* from, SDL_Surface* to, int n, int x, int y, int w, int h);

// A mouse event's coordinates divided by the scale the program applies.
void display_scale_pointer(SDL_Event* event);
