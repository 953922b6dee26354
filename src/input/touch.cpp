// Touch gestures: taps, drags and holds of the stylus or the pointer, told apart.
#include "input/touch.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>

#include "base/clock.h"
#include "screen/terminal.h"
#include "osk/vornakeyboard.h"

namespace {

enum Phase {
    idle,
    ignored,   // pressed outside the screen: nothing until the release
    keys,      // pressed in the keyboard rows: the keyboard's
    pending,   // pressed in the text area, not moved yet: a tap or a hold
    dragging,  // moved beyond the slop: rows moved scroll
    held,      // the hold fired: nothing more until the release
    selecting, // a selection is being made: moves extend it
};

// The target last seen and the instance it served: a new one starts with no
// gesture begun.
const TouchTarget* seen_target = nullptr;
void* seen_user = nullptr;
Phase phase = idle;

// The emulation's target; when it or its instance changed, the gesture begun
// is forgotten.
const TouchTarget* target() {
    if (terminal_emulation.touch != seen_target || terminal_emulation.user != seen_user) {
        seen_target = terminal_emulation.touch;
        seen_user = terminal_emulation.user;
        phase = idle;
    }
    return seen_target;
}

// The instance the hooks serve.
void* user() {
    return terminal_emulation.user;
}
int start_x = 0, start_y = 0;
long long start_ms = 0;
int rows_scrolled = 0;
// Where and when the last tap without reports ended, for a double tap.
bool tapped = false;
int tap_x = 0, tap_y = 0;
long long tap_ms = 0;

const TouchSelect* select_with() {
    return terminal_emulation.select;
}

bool on_screen(int x, int y) {
    return x >= 0 && x < screen_width && y >= 0 && y < screen_height;
}

int clamped(int v, int low, int high) {
    return v < low ? low : v > high ? high : v;
}

int cell_row(int y) {
    return clamped(y / cell_height, 0, term_rows - 1);
}

int cell_col(int x) {
    return clamped(x / cell_width, 0, term_cols - 1);
}

bool reports() {
    return target()->mouse_reports != nullptr && target()->mouse_reports(user());
}

void click(int button, int x, int y) {
    if (target()->mouse_button == nullptr)
        return;
    target()->mouse_button(user(), button, true, cell_row(y), cell_col(x));
    target()->mouse_button(user(), button, false, cell_row(y), cell_col(x));
}

// Wheel reports or scrollback lines: lines > 0 go back (a finger moving down).
void scroll(int lines, int x, int y) {
    if (lines == 0)
        return;
    if (!reports()) {
        if (target()->scroll_view != nullptr)
            target()->scroll_view(user(), lines);
        return;
    }
    // A wheel is reported pressed only: it has no release.
    for (int i = 0; i < std::abs(lines); ++i)
        if (target()->mouse_button != nullptr)
            target()->mouse_button(user(), lines > 0 ? wheel_up : wheel_down, true, cell_row(y),
                                   cell_col(x));
}

// A pointer coordinate: held beyond the window's left or top edge it comes
// as a negative number in the unsigned field.
int pointer(Uint16 coordinate) {
    return static_cast<Sint16>(coordinate);
}

} // namespace

void touch_set_target(const TouchTarget* new_target) {
    set_emulation_touch(new_target);
    seen_target = new_target;
    seen_user = terminal_emulation.user;
    phase = idle;
}

void touch_set_select(const TouchSelect* new_select) {
    set_emulation_select(new_select);
    tapped = false;
}

bool touch_gestures_on() {
    return target() != nullptr;
}

bool touch_down() {
    return target() != nullptr && phase != idle;
}

void touch_press(int x, int y, long long now_ms) {
    if (target() == nullptr)
        return;
    if (phase != idle) {
        touch_move(x, y, now_ms);
        return;
    }
    start_x = x, start_y = y, start_ms = now_ms;
    rows_scrolled = 0;
    if (!on_screen(x, y)) {
        phase = ignored;
    } else if (y >= text_height) {
        phase = keys;
        touch_to_keyboard(x, y);
    } else {
        phase = pending;
    }
}

void touch_move(int x, int y, long long now_ms) {
    if (target() == nullptr)
        return;
    touch_update(now_ms);
    switch (phase) {
    case keys:
        touch_to_keyboard(x, y);
        break;
    case selecting:
        if (select_with() != nullptr)
            select_with()->extend(user(), cell_row(std::min(y, text_height - 1)), cell_col(x));
        break;
    case pending:
        if (std::abs(x - start_x) <= touch_slop_px && std::abs(y - start_y) <= touch_slop_px)
            break;
        phase = dragging;
        [[fallthrough]];
    case dragging: {
        // Whole cell rows from the press, so a fast move loses none; beyond
        // the screen's edge they stop counting.
        int rows = (clamped(y, 0, screen_height - 1) - start_y) / cell_height;
        scroll(rows - rows_scrolled, start_x, start_y);
        rows_scrolled = rows;
        break;
    }
    default:
        break;
    }
}

// A tap with nothing to report: the second of two close together selects a
// word, any other takes the highlight away.
static void tapped_without_reports(long long now_ms) {
    bool second = tapped && now_ms - tap_ms <= touch_double_tap_ms &&
                  std::abs(start_x - tap_x) <= touch_slop_px &&
                  std::abs(start_y - tap_y) <= touch_slop_px;
    if (second) {
        tapped = false;
        select_with()->word(user(), cell_row(start_y), cell_col(start_x));
        return;
    }
    select_with()->clear(user());
    tapped = true;
    tap_x = start_x, tap_y = start_y, tap_ms = now_ms;
}

void touch_release(long long now_ms) {
    if (target() == nullptr)
        return;
    bool tap = phase == pending && now_ms - start_ms <= touch_tap_ms;
    if (tap && reports())
        click(mouse_left, start_x, start_y);
    else if (tap && select_with() != nullptr)
        tapped_without_reports(now_ms);
    else if (phase == selecting && select_with() != nullptr)
        select_with()->finish(user());
    phase = idle;
}

void touch_update(long long now_ms) {
    if (target() == nullptr || phase != pending || now_ms - start_ms < touch_hold_ms)
        return;
    phase = held;
    if (reports()) {
        click(mouse_right, start_x, start_y);
    } else if (select_with() != nullptr) {
        phase = selecting;
        select_with()->start(user(), cell_row(start_y), cell_col(start_x));
    }
}

void touch_sample(bool pressed, int x, int y, long long now_ms) {
    if (pressed)
        touch_press(x, y, now_ms);
    else if (phase != idle)
        touch_release(now_ms);
}

void touch_wheel(int notches, int x, int y) {
    if (target() == nullptr)
        return;
    scroll(reports() ? notches : notches * touch_wheel_lines, x, y);
}

bool touch_event(const SDL_Event& event, long long now_ms, const Modifiers& engaged) {
    if (target() == nullptr)
        return false;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
        int x = pointer(event.button.x), y = pointer(event.button.y);
        if (event.button.button == SDL_BUTTON_LEFT && phase == idle && select_with() != nullptr &&
            y >= 0 && y < text_height && x >= 0 && x < screen_width && reports() && engaged.shift) {
            // Shift + drag selects while the program takes the mouse.
            start_x = x, start_y = y, start_ms = now_ms;
            phase = selecting;
            select_with()->start(user(), cell_row(y), cell_col(x));
        } else if (event.button.button == SDL_BUTTON_LEFT) {
            touch_press(x, y, now_ms);
        } else if (event.button.button == SDL_BUTTON_WHEELUP)
            touch_wheel(1, x, y);
        else if (event.button.button == SDL_BUTTON_WHEELDOWN)
            touch_wheel(-1, x, y);
        else if (event.button.button == SDL_BUTTON_RIGHT && y < text_height && reports())
            click(mouse_right, x, y);
        return true;
    }
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            touch_release(now_ms);
        return true;
    case SDL_MOUSEMOTION:
        if (phase == idle)
            return true;
        // A release the window did not see ends the touch.
        if ((event.motion.state & SDL_BUTTON(SDL_BUTTON_LEFT)) == 0)
            touch_release(now_ms);
        else
            touch_move(pointer(event.motion.x), pointer(event.motion.y), now_ms);
        return true;
    default:
        return false;
    }
}

long long touch_clock_ms() {
    return monotonic_ms();
}
