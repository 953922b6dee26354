// The program's own turn of its screen onto the display, and rotate=auto's choice.
#include "display/display_rotate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "display/display.h"
#include "display/display_scale.h"
#include "display/display_transform.h"
#include "display/window_scale.h"

namespace {

// The turn the program applies, unturned until started.
DisplayTransform turning = {nullptr, nullptr, 0, 1};

bool sideways(int rotation) {
    return rotation == 90 || rotation == 270;
}

// A point of the turned display (unscaled) on the upright screen; with
// right = bottom = 0, a movement on it.
void turned_back(int* x, int* y, int right = screen_width - 1, int bottom = screen_height - 1) {
    const int tx = *x, ty = *y;
    switch (turning.rotation) {
    case 90:
        *x = right - ty, *y = tx;
        break;
    case 180:
        *x = right - tx, *y = bottom - ty;
        break;
    case 270:
        *x = ty, *y = bottom - tx;
        break;
    default:
        break;
    }
}

void turn_coordinates(Uint16* x, Uint16* y) {
    int px = scale_divided(static_cast<Sint16>(*x), turning.n),
        py = scale_divided(static_cast<Sint16>(*y), turning.n);
    turned_back(&px, &py);
    *x = static_cast<Uint16>(px);
    *y = static_cast<Uint16>(py);
}

// A 16-bit mode of w x h, or null.
SDL_Surface* mode_of(int w, int h) {
    SDL_Surface* video = SDL_SetVideoMode(w, h, 16, display_mode_flags());
    return video != nullptr && video->format->BytesPerPixel == 2 ? video : nullptr;
}

} // namespace

int display_rotate_from_text(const char* text) {
    if (text == nullptr)
        return 0;
    if (strcmp(text, "auto") == 0)
        return display_rotate_auto;
    for (int rotation : {0, 90, 180, 270})
        if (std::to_string(rotation) == text)
            return rotation;
    fprintf(stderr,
            "rotate \"%.40s\" ignored: 0, 90, 180, 270 or auto is expected; the picture stays "
            "upright\n",
            text);
    return 0;
}

int rotation_for_display(int w, int h, int reported) {
    if (reported == 90 || reported == 180 || reported == 270)
        return reported;
    return w > 0 && h > w ? 90 : 0;
}

int framebuffer_reported_rotation(const char* device, const char* sysfs_class) {
    if (device == nullptr)
        return 0;
    long value = -1;
    const char* slash = strrchr(device, '/');
    std::string attribute = std::string(sysfs_class != nullptr ? sysfs_class : "") + "/" +
                            (slash != nullptr ? slash + 1 : device) + "/rotate";
    if (FILE* f = fopen(attribute.c_str(), "r")) {
        if (fscanf(f, "%ld", &value) != 1)
            value = -1;
        fclose(f);
    }
    if (value < 0) {
        int fd = open(device, O_RDONLY | O_CLOEXEC);
        struct fb_var_screeninfo info;
        if (fd >= 0 && ioctl(fd, FBIOGET_VSCREENINFO, &info) == 0)
            value = info.rotate;
        if (fd >= 0)
            close(fd);
    }
    switch (value) {
    case FB_ROTATE_CW:
        return 270;
    case FB_ROTATE_UD:
        return 180;
    case FB_ROTATE_CCW:
        return 90;
    default:
        return 0;
    }
}

int rotation_for_reported_display() {
    int reported = 0;
    char driver[32];
    if (SDL_VideoDriverName(driver, sizeof driver) != nullptr && strcmp(driver, "fbcon") == 0) {
        // The device SDL's framebuffer driver opens.
        const char* device = getenv("SDL_FBDEV");
        reported = framebuffer_reported_rotation(device != nullptr ? device : "/dev/fb0",
                                                 "/sys/class/graphics");
    }
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    return info == nullptr ? rotation_for_display(0, 0, reported)
                           : rotation_for_display(info->current_w, info->current_h, reported);
}

SDL_Surface* display_rotate_open(int rotation, int scale) {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int display_w = info != nullptr ? info->current_w : 0;
    const int display_h = info != nullptr ? info->current_h : 0;
    const int turn_to =
        rotation == display_rotate_auto ? rotation_for_reported_display() : rotation;
    if (turn_to == 0)
        return display_scale_open(scale);
    const bool side = sideways(turn_to);
    const int w = side ? screen_height : screen_width, h = side ? screen_width : screen_height;
    // The largest scale of the turned picture the display holds.
    const int fits =
        side ? scale_for_display(display_h, display_w) : scale_for_display(display_w, display_h);
    int n = scale == display_scale_auto ? fits : scale;
    if (sdl_scales_window()) {
        // sdl12-compat scales the turned window itself, taking its scaling
        // when the mode is set (a number was asked for before SDL_Init).
        if (scale == display_scale_auto)
            apply_window_scale(n);
        n = 1;
    }
    SDL_Surface* video = mode_of(w * n, h * n);
    if (video == nullptr && n > 1) {
        fprintf(stderr, "scale=%d ignored: no %dx%d video mode (%s); the turned screen is %dx%d\n",
                n, w * n, h * n, SDL_GetError(), w, h);
        n = 1;
        video = mode_of(w, h);
    }
    if (video == nullptr) {
        fprintf(stderr, "rotate=%d ignored: no %dx%d video mode (%s); the picture stays upright\n",
                turn_to, w, h, SDL_GetError());
        return display_scale_open(scale);
    }
    const SDL_PixelFormat* f = video->format;
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, screen_width, screen_height, 16,
                                               f->Rmask, f->Gmask, f->Bmask, 0);
    if (screen == nullptr) {
        fprintf(stderr, "rotate=%d ignored: no %dx%d screen to turn (%s)\n", turn_to, screen_width,
                screen_height, SDL_GetError());
        return display_scale_open(scale);
    }
    display_rotate_start(screen, video, turn_to, n);
    return screen;
}

void display_rotate_start(SDL_Surface* screen, SDL_Surface* video, int rotation, int n) {
    if (rotation != 90 && rotation != 180 && rotation != 270) {
        display_rotate_stop();
        return;
    }
    turning = {screen, video, rotation, std::max(n, 1)};
    display_set_push(display_rotate_push);
}

void display_rotate_stop() {
    turning = {nullptr, nullptr, 0, 1};
    display_set_push(SDL_UpdateRect);
}

int display_rotation() {
    return turning.rotation;
}

void display_rotate_box(SDL_Surface* from, SDL_Surface* to, int rotation, int n, int x, int y,
                        int w, int h) {
    display_transform_box(from, to, rotation, n, x, y, w, h);
}

void SDLCALL display_rotate_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    display_transform_push(turning, surface, x, y, w, h);
}

void display_rotate_pointer(SDL_Event* event) {
    if (turning.rotation == 0)
        return;
    switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        turn_coordinates(&event->button.x, &event->button.y);
        break;
    case SDL_MOUSEMOTION: {
        turn_coordinates(&event->motion.x, &event->motion.y);
        int dx = scale_divided(event->motion.xrel, turning.n),
            dy = scale_divided(event->motion.yrel, turning.n);
        turned_back(&dx, &dy, 0, 0);
        event->motion.xrel = static_cast<Sint16>(dx);
        event->motion.yrel = static_cast<Sint16>(dy);
        break;
    }
    default:
        break;
    }
}

void display_rotate_point(int* x, int* y) {
    turned_back(x, y);
}
