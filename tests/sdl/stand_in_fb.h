// A stand-in for a 320x240 panel of RGB565 at /dev/fb0, as SDL's fbcon
// driver asks for it: the mode it reports and the answers to the driver's
// ioctls, for a program that wraps open and ioctl at link time and gives the
// panel's memory a file of its own (a memfd or a file of the test's).
#pragma once

#include <cerrno>
#include <cstring>

#include <linux/fb.h>
#include <sys/stat.h>

const int fb_w = 320, fb_h = 240;

inline fb_var_screeninfo fb_mode() {
    fb_var_screeninfo v{};
    v.xres = v.xres_virtual = fb_w;
    v.yres = v.yres_virtual = fb_h;
    v.bits_per_pixel = 16;
    v.red = {11, 5, 0};
    v.green = {5, 6, 0};
    v.blue = {0, 5, 0};
    return v;
}

// Whether fd is open on file (told by device and inode; none when st_ino is 0).
inline bool same_file(int fd, const struct stat& file) {
    struct stat s;
    return file.st_ino != 0 && fstat(fd, &s) == 0 && s.st_dev == file.st_dev &&
           s.st_ino == file.st_ino;
}

// The panel's answer to an ioctl on it: 0, or -1 with ENOTTY for one a
// framebuffer would not take.
inline int fb_ioctl(unsigned long request, void* arg) {
    switch (request) {
    case FBIOGET_FSCREENINFO: {
        fb_fix_screeninfo f{};
        std::strcpy(f.id, "stand-in");
        f.smem_len = fb_w * fb_h * 2;
        f.type = FB_TYPE_PACKED_PIXELS;
        f.visual = FB_VISUAL_TRUECOLOR;
        f.line_length = fb_w * 2;
        *static_cast<fb_fix_screeninfo*>(arg) = f;
        return 0;
    }
    case FBIOGET_VSCREENINFO:
    case FBIOPUT_VSCREENINFO: // the one mode there is
        *static_cast<fb_var_screeninfo*>(arg) = fb_mode();
        return 0;
    case FBIOPAN_DISPLAY:
    case FBIOGETCMAP:
    case FBIOPUTCMAP:
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}
