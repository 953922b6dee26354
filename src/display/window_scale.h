// GENERAL "scale": the window at a whole multiple of 320x240, through
// sdl12-compat's own scaling. The program's screen stays 320x240.
#pragma once

extern const int window_scale_max;

// The scale a value of the key asks for. Anything but a whole number from 1 to
// window_scale_max is reported on standard error and gives 1; no value gives 1.
int window_scale_from_text(const char* text);

// True when the SDL 1.2 loaded is sdl12-compat (over SDL 2), which can scale
// its window; false for the classic library.
bool sdl_scales_window();

// Before SDL_Init: asks sdl12-compat for the scale with sharp pixels
// (SDL12COMPAT_WINDOW_SCALING, SDL12COMPAT_SCALE_METHOD=nearest), each only
// where the user has not set it. Under the classic SDL a scale other than 1 is
// ignored with one line on standard error.
void apply_window_scale(int scale);
