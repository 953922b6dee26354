// The touchscreen device: its records read and mapped to screen pixels.
#include "device/touchscreen.h"

#include <fcntl.h>
#include <unistd.h>

#include "display/display.h"

static_assert(sizeof(TouchSample) == 16, "a touchscreen record is 16 bytes");

VornaTouchscreen::VornaTouchscreen(const char* path)
    : screen_x(0), screen_y(0), path(path != nullptr ? path : ""), fd(0), sample() {}

VornaTouchscreen::~VornaTouchscreen() {
    if (fd > 0)
        close(fd);
}

bool VornaTouchscreen::OpenDevice() {
    if (fd > 0) {
        close(fd);
        fd = 0;
    }
    int opened = open(path.c_str(), O_RDONLY | O_NOCTTY);
    if (opened > 0)
        fd = opened;
    else if (opened == 0)
        close(opened);
    return fd > 0;
}

bool VornaTouchscreen::ReadSample() {
    // Without a device there is nothing to read; descriptor 0 is not ours.
    if (fd > 0) {
        ssize_t got = read(fd, &sample, sizeof sample);
        (void)got;
    }
    if (sample.pressure != 0) {
        int x = sample.x;
        int y = sample.y;
        screen_x = (x * screen_width - 64000) / 3750;
        screen_y = screen_height - (y * screen_height - 48000) / 3750;
    }
    return sample.pressure != 0;
}

bool VornaTouchscreen::isPressed() const {
    return sample.pressure != 0;
}
