/* Another handheld's pad in the emulated system: a uinput gamepad, "Other
   Pad", played from the system's keyboard, which it takes for itself (an
   exclusive grab: neither the console nor the program gets a key of it).

   The pad has a stick resting at its centre (ABS_X, ABS_Y: what SDL 1.2 looks
   for in a joystick), the d-pad as hat 0 (ABS_HAT0X, ABS_HAT0Y) and eleven
   buttons; SDL numbers a pad's buttons in the order of their codes, so they
   are its buttons 0 to 10:
     F1  BTN_SOUTH   0      F5  BTN_TL      4      F9  BTN_SELECT  8
     F2  BTN_EAST    1      F6  BTN_TR      5      F10 BTN_START   9
     F3  BTN_NORTH   2      F7  BTN_TL2     6      F11 BTN_THUMBL  10
     F4  BTN_WEST    3      F8  BTN_TR2     7
   The arrow keys hold the hat's directions. A key's press and release are the
   button's; the keyboard's own repeats are left out.

   Usage: other_pad KEYBOARD_EVENT_DEVICE
   Says "other_pad: ready" once the pad exists and the keyboard is its own,
   and each input it plays; runs until it is ended. */

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static const int buttons[] = {BTN_SOUTH, BTN_EAST, BTN_NORTH,  BTN_WEST,  BTN_TL,    BTN_TR,
                              BTN_TL2,   BTN_TR2,  BTN_SELECT, BTN_START, BTN_THUMBL};
static const int keys[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5, KEY_F6,
                           KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11};
#define BUTTONS ((int)(sizeof buttons / sizeof buttons[0]))

static int fail(const char* what) {
    printf("other_pad: %s: %s\n", what, strerror(errno));
    return 1;
}

static int axis(int fd, int code, int minimum, int maximum) {
    struct uinput_abs_setup setup;
    memset(&setup, 0, sizeof setup);
    setup.code = code;
    setup.absinfo.minimum = minimum;
    setup.absinfo.maximum = maximum;
    return ioctl(fd, UI_SET_ABSBIT, code) < 0 || ioctl(fd, UI_ABS_SETUP, &setup) < 0 ? -1 : 0;
}

static int emit(int fd, int type, int code, int value) {
    struct input_event events[2];
    memset(events, 0, sizeof events);
    events[0].type = type;
    events[0].code = code;
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    return write(fd, events, sizeof events) == (ssize_t)sizeof events ? 0 : -1;
}

int main(int argc, char** argv) {
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (argc != 2) {
        printf("usage: other_pad KEYBOARD_EVENT_DEVICE\n");
        return 2;
    }
    int pad = open("/dev/uinput", O_WRONLY);
    if (pad < 0)
        return fail("/dev/uinput");
    if (ioctl(pad, UI_SET_EVBIT, EV_KEY) < 0 || ioctl(pad, UI_SET_EVBIT, EV_ABS) < 0)
        return fail("the pad's event kinds");
    for (int i = 0; i < BUTTONS; ++i)
        if (ioctl(pad, UI_SET_KEYBIT, buttons[i]) < 0)
            return fail("the pad's buttons");
    if (axis(pad, ABS_X, -32768, 32767) < 0 || axis(pad, ABS_Y, -32768, 32767) < 0 ||
        axis(pad, ABS_HAT0X, -1, 1) < 0 || axis(pad, ABS_HAT0Y, -1, 1) < 0)
        return fail("the pad's axes");
    struct uinput_setup setup;
    memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_USB;
    setup.id.vendor = 0x1209;
    setup.id.product = 0x0001;
    strcpy(setup.name, "Other Pad");
    if (ioctl(pad, UI_DEV_SETUP, &setup) < 0 || ioctl(pad, UI_DEV_CREATE) < 0)
        return fail("the pad's creation");

    int keyboard = open(argv[1], O_RDONLY);
    if (keyboard < 0)
        return fail(argv[1]);
    if (ioctl(keyboard, EVIOCGRAB, 1) < 0)
        return fail("the keyboard's grab");
    printf("other_pad: ready\n");

    struct input_event event;
    for (;;) {
        ssize_t got = read(keyboard, &event, sizeof event);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != (ssize_t)sizeof event)
            return fail("the keyboard's events");
        if (event.type != EV_KEY || event.value > 1)
            continue;
        int held = event.value;
        int played = 0;
        for (int i = 0; i < BUTTONS; ++i)
            if (event.code == keys[i]) {
                played = emit(pad, EV_KEY, buttons[i], held) < 0 ? -1 : 1;
                printf("other_pad: button %d %s\n", i, held ? "pressed" : "released");
            }
        if (event.code == KEY_UP || event.code == KEY_DOWN || event.code == KEY_LEFT ||
            event.code == KEY_RIGHT) {
            int vertical = event.code == KEY_UP || event.code == KEY_DOWN;
            int direction = event.code == KEY_UP || event.code == KEY_LEFT ? -1 : 1;
            played = emit(pad, EV_ABS, vertical ? ABS_HAT0Y : ABS_HAT0X, held ? direction : 0) < 0
                         ? -1
                         : 1;
            printf("other_pad: hat %s %s\n",
                   event.code == KEY_UP     ? "up"
                   : event.code == KEY_DOWN ? "down"
                   : event.code == KEY_LEFT ? "left"
                                            : "right",
                   held ? "pressed" : "released");
        }
        if (played < 0)
            return fail("the pad's event");
        if (played == 0)
            printf("other_pad: key %d plays nothing\n", event.code);
    }
}
