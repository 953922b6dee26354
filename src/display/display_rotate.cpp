// The program's own turn of its screen onto the display, and rotate=auto's choice.
#include "display/display_rotate.h"

#include <algorithm>
#include <cstddef>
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
#include "display/window_scale.h"

namespace {

SDL_Surface* turned_screen = nullptr;
SDL_Surface* turned_video = nullptr;
int turn = 0; // degrees counter-clockwise
int factor = 1;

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

// The pixels of the turned box t, each n x n times onto to, read from the
// w x h picture from; to holds them all and is locked where it must be.
void turn_onto(const SDL_Surface* from, SDL_Surface* to, int rotation, int n, Box t) {
    const int w = from->w, h = from->h;
    const int count = t.x1 - t.x0;
    const std::ptrdiff_t pitch = from->pitch;
    const Uint8* pixels = static_cast<const Uint8*>(from->pixels);
    const size_t span = static_cast<size_t>(count * n * 2); // bytes of one blown-up row
    for (int y = t.y0; y < t.y1; ++y) {
        // The first source pixel of the row and the step to the next, in bytes.
        const Uint8* source;
        std::ptrdiff_t step;
        switch (rotation) {
        case 90: // a column of the source, downwards
            source = pixels + t.x0 * pitch + (w - 1 - y) * 2;
            step = pitch;
            break;
        case 180: // a row of the source, backwards
            source = pixels + (h - 1 - y) * pitch + (w - 1 - t.x0) * 2;
            step = -2;
            break;
        case 270: // a column of the source, upwards
            source = pixels + (h - 1 - t.x0) * pitch + y * 2;
            step = -pitch;
            break;
        default:
            source = pixels + y * pitch + t.x0 * 2;
            step = 2;
            break;
        }
        Uint8* target = static_cast<Uint8*>(to->pixels) + y * n * to->pitch + t.x0 * n * 2;
        Uint16* dst = reinterpret_cast<Uint16*>(target);
        if (n == 1) {
            for (int i = 0; i < count; ++i, source += step)
                dst[i] = *reinterpret_cast<const Uint16*>(source);
            continue;
        }
        for (int i = 0; i < count; ++i, source += step) {
            const Uint16 v = *reinterpret_cast<const Uint16*>(source);
            for (int k = 0; k < n; ++k)
                dst[n * i + k] = v;
        }
        for (int k = 1; k < n; ++k)
            memcpy(target + k * to->pitch, target, span);
    }
}

// The box (x, y) to (x1, y1) of from, clipped to it, turned, and clipped to
// what lands on to; false when nothing is left.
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

bool sideways(int rotation) {
    return rotation == 90 || rotation == 270;
}

// Floor division: a pointer left of or above the window stays outside.
int divided(int v, int n) {
    return v >= 0 ? v / n : -((-v + n - 1) / n);
}

// A point of the turned display (unscaled) on the upright screen.
void turned_back(int* x, int* y) {
    const int tx = *x, ty = *y;
    switch (turn) {
    case 90:
        *x = screen_width - 1 - ty, *y = tx;
        break;
    case 180:
        *x = screen_width - 1 - tx, *y = screen_height - 1 - ty;
        break;
    case 270:
        *x = ty, *y = screen_height - 1 - tx;
        break;
    default:
        break;
    }
}

// The same for a movement.
void turned_back_motion(int* dx, int* dy) {
    const int tx = *dx, ty = *dy;
    switch (turn) {
    case 90:
        *dx = -ty, *dy = tx;
        break;
    case 180:
        *dx = -tx, *dy = -ty;
        break;
    case 270:
        *dx = ty, *dy = -tx;
        break;
    default:
        break;
    }
}

void turn_coordinates(Uint16* x, Uint16* y) {
    int px = divided(static_cast<Sint16>(*x), factor),
        py = divided(static_cast<Sint16>(*y), factor);
    turned_back(&px, &py);
    *x = static_cast<Uint16>(px);
    *y = static_cast<Uint16>(py);
}

// A 16-bit mode of w x h, or null.
SDL_Surface* mode_of(int w, int h) {
    SDL_Surface* video = SDL_SetVideoMode(w, h, 16, 0);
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
    turned_screen = screen;
    turned_video = video;
    turn = rotation;
    factor = std::max(n, 1);
    display_set_push(display_rotate_push);
}

void display_rotate_stop() {
    turned_screen = turned_video = nullptr;
    turn = 0;
    factor = 1;
    display_set_push(SDL_UpdateRect);
}

int display_rotation() {
    return turn;
}

void display_rotate_box(SDL_Surface* from, SDL_Surface* to, int rotation, int n, int x, int y,
                        int w, int h) {
    Box t;
    if (!clipped_turned(from, to, rotation, n, {x, y, x + w, y + h}, &t))
        return;
    if (SDL_MUSTLOCK(to) && SDL_LockSurface(to) < 0)
        return;
    turn_onto(from, to, rotation, n, t);
    if (SDL_MUSTLOCK(to))
        SDL_UnlockSurface(to);
}

void SDLCALL display_rotate_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    if (surface == nullptr || surface != turned_screen) {
        SDL_UpdateRect(surface, x, y, w, h);
        return;
    }
    // Once SDL is shut down there is no video surface to push to.
    if (SDL_GetVideoSurface() != turned_video)
        return;
    // A side of 0 is the whole side, as SDL_UpdateRect reads it.
    Box b = {x, y, w == 0 ? surface->w : x + static_cast<int>(w),
             h == 0 ? surface->h : y + static_cast<int>(h)};
    Box t;
    if (!clipped_turned(surface, turned_video, turn, factor, b, &t))
        return;
    if (SDL_MUSTLOCK(turned_video) && SDL_LockSurface(turned_video) < 0)
        return;
    turn_onto(surface, turned_video, turn, factor, t);
    if (SDL_MUSTLOCK(turned_video))
        SDL_UnlockSurface(turned_video);
    SDL_UpdateRect(turned_video, t.x0 * factor, t.y0 * factor,
                   static_cast<Uint32>((t.x1 - t.x0) * factor),
                   static_cast<Uint32>((t.y1 - t.y0) * factor));
}

void display_rotate_pointer(SDL_Event* event) {
    if (turn == 0)
        return;
    switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        turn_coordinates(&event->button.x, &event->button.y);
        break;
    case SDL_MOUSEMOTION: {
        turn_coordinates(&event->motion.x, &event->motion.y);
        int dx = divided(event->motion.xrel, factor), dy = divided(event->motion.yrel, factor);
        turned_back_motion(&dx, &dy);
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
