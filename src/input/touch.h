// Touch gestures: the stylus and the desktop pointer feed one handler that
// tells taps, vertical drags and holds apart in the text area and leaves the
// keyboard rows to the on-screen keyboard.
#pragma once

#include "emulation/emulation.h"
#include "keys/keymap.h"

union SDL_Event;

// Gesture thresholds, in one place:
// - slop: a resting stylus wobbles by a few pixels on the resistive screen;
//   movement within this many pixels of the press (under a 6x10 cell) is
//   still a touch held still, more is a drag;
// - tap: a deliberate tap lasts 100-200 ms, so a release within this time
//   is a click and a slower one is not;
// - hold: well past a slow tap, about where a long press starts to feel
//   long; a press held still this long is a right click;
// - poll: while a touch is down the loop wakes at least this often, so that
//   a drag follows the stylus at 50 samples a second and a hold fires on time;
// - wheel: lines of scrollback per notch of a desktop wheel, as in most
//   desktop terminals.
const int touch_slop_px = 4;
const long long touch_tap_ms = 300;
const long long touch_hold_ms = 600;
const long long touch_poll_ms = 20;
const int touch_wheel_lines = 3;
// - double tap: a second tap this soon after the first, within the slop of
//   it, is a double tap (a word is selected).
const long long touch_double_tap_ms = 400;

// Mouse buttons as reports number them: 4 and 5 are the wheel up and down.
enum MouseButton {
    mouse_left = 1,
    mouse_middle = 2,
    mouse_right = 3,
    wheel_up = 4,
    wheel_down = 5
};

// The target is the emulation's (terminal_emulation.touch); this hands the
// emulation in use another.
// Without a target (the default, the built-in interpreter) there are no
// gestures: the touchscreen only selects keys, on the tick, and mouse events
// are left to the dispatcher, which ignores them.
void touch_set_target(const TouchTarget* target);
// The emulation's selecting (terminal_emulation.select); this hands the
// emulation in use another.
void touch_set_select(const TouchSelect* select);
bool touch_gestures_on();

// A touch at screen pixel (x, y), at a time in milliseconds.
void touch_press(int x, int y, long long now_ms);
void touch_move(int x, int y, long long now_ms);
void touch_release(long long now_ms);
// Fires a hold that has lasted long enough; the loop calls it while a touch is down.
void touch_update(long long now_ms);
// A touch is down (gestures on only).
bool touch_down();

// A touchscreen sample: pressed or not, at its pixel.
void touch_sample(bool pressed, int x, int y, long long now_ms);
// A notch of the wheel (notches > 0 up) with the pointer at pixel (x, y).
void touch_wheel(int notches, int x, int y);
// SDL's mouse events, with gestures on: the left button as the stylus, the
// wheel, the right button as a right click; with shift engaged (the
// dispatcher's context: a Shift key, the pad or the on-screen keyboard) the
// left button selects while the program takes the mouse. True when the
// event was taken.
bool touch_event(const SDL_Event& event, long long now_ms, const Modifiers& engaged = Modifiers{});

// The clock of the gestures (monotonic, milliseconds).
long long touch_clock_ms();
