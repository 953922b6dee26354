// The window's scale through sdl12-compat, the screen staying 320x240.
#include "display/window_scale.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

const int window_scale_max = 8;

int window_scale_from_text(const char* text) {
    if (text == nullptr)
        return 1;
    bool digits = *text != '\0';
    int scale = 0;
    for (const char* p = text; *p != '\0' && digits; ++p) {
        digits = *p >= '0' && *p <= '9';
        if (digits && scale <= window_scale_max) // stops growing once out of range
            scale = scale * 10 + (*p - '0');
    }
    if (!digits || scale < 1 || scale > window_scale_max) {
        fprintf(stderr,
                "scale \"%.40s\" ignored: a whole number from 1 to %d is expected; the window "
                "stays 320x240\n",
                text, window_scale_max);
        return 1;
    }
    return scale;
}

bool sdl_scales_window() {
    // sdl12-compat reports 1.2.50 and later; the classic library ended at 1.2.15.
    const SDL_version* v = SDL_Linked_Version();
    return v->major == 1 && v->minor == 2 && v->patch >= 50;
}

void apply_window_scale(int scale) {
    if (scale == 1)
        return;
    if (!sdl_scales_window()) {
        fprintf(stderr, "scale=%d ignored: the classic SDL 1.2 cannot scale its window\n", scale);
        return;
    }
    setenv("SDL12COMPAT_WINDOW_SCALING", std::to_string(scale).c_str(), 0);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
}
