// The console emulation's part of a key's decision and its pointer: what each
// asks of the library and the view.
#include <string>

#include <SDL.h>
#include <vterm.h>

#include "console/console.h"
#include "console/console_copy.h"
#include "console/console_core.h"
#include "keys/console_keys.h"
#include "keys/pad.h"
#include "shell/pty.h"

namespace {

// The library's key for a direction (pad_up, pad_left, pad_down, pad_right).
VTermKey vterm_arrow(int direction) {
    static const VTermKey by_direction[4] = {VTERM_KEY_UP, VTERM_KEY_LEFT, VTERM_KEY_DOWN,
                                             VTERM_KEY_RIGHT};
    return by_direction[(direction / 2) & 3];
}

// ----------------------------------------------------------------- touch

Console& of(void* user) {
    return *static_cast<Console*>(user);
}

bool mouse_reports(void* user) {
    return of(user).mouse_mode() != VTERM_PROP_MOUSE_NONE;
}

void mouse_button(void* user, int button, bool pressed, int row, int col) {
    if (!mouse_reports(user))
        return;
    // Reports are about the live screen's cells.
    of(user).return_to_live_screen();
    vterm_mouse_move(of(user).vterm(), row, col, VTERM_MOD_NONE);
    vterm_mouse_button(of(user).vterm(), button, pressed, VTERM_MOD_NONE);
}

void scroll_view(void* user, int lines) {
    of(user).scroll(lines);
}

} // namespace

const TouchTarget console_touch_target = {mouse_reports, mouse_button, scroll_view};

bool console_act(void* user, const KeyDecision& decision) {
    Console& console = of(user);
    if (decision.clears_highlight)
        console.copy().clear();
    if (decision.to_live_screen)
        console.return_to_live_screen();
    switch (decision.action) {
    case KeyAction::paste:
        console.copy().paste();
        return true;
    case KeyAction::page_back:
        console.page(1);
        return true;
    case KeyAction::page_forward:
        console.page(-1);
        return true;
    case KeyAction::cursor_key:
        // The library knows whether the program has asked for application cursor keys.
        vterm_keyboard_key(console.vterm(), vterm_arrow(decision.direction), VTERM_MOD_NONE);
        return true;
    default:
        return false;
    }
}
