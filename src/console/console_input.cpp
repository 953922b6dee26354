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

bool mouse_reports() {
    return console_vterm() != nullptr && console_mouse_mode() != VTERM_PROP_MOUSE_NONE;
}

void mouse_button(int button, bool pressed, int row, int col) {
    if (!mouse_reports())
        return;
    // Reports are about the live screen's cells.
    console_return_to_live_screen();
    vterm_mouse_move(console_vterm(), row, col, VTERM_MOD_NONE);
    vterm_mouse_button(console_vterm(), button, pressed, VTERM_MOD_NONE);
}

} // namespace

const TouchTarget console_touch_target = {mouse_reports, mouse_button, console_scroll};

bool console_act(const KeyDecision& decision) {
    if (console_vterm() == nullptr)
        return false;
    if (decision.clears_highlight)
        console_copy_clear();
    if (decision.to_live_screen)
        console_return_to_live_screen();
    switch (decision.action) {
    case KeyAction::paste:
        console_copy_paste();
        return true;
    case KeyAction::page_back:
        console_page(1);
        return true;
    case KeyAction::page_forward:
        console_page(-1);
        return true;
    case KeyAction::cursor_key:
        // The library knows whether the program has asked for application cursor keys.
        vterm_keyboard_key(console_vterm(), vterm_arrow(decision.direction), VTERM_MOD_NONE);
        return true;
    default:
        return false;
    }
}
