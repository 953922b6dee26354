// The modifier flags, changed only here, and the indicators that show them.
#include "keys/modifiers.h"

#include "display/display_rotate.h"
#include "settings.h"
#include "osk/vornabutton.h"
#include "osk/vornakeyboard.h"

// Keeps the modifier state in plain globals and mirrors shift, ctrl and alt in the keyboard's
// indicator buttons. The functions that change those three write the flag first and draw second,
// so with a hidden or unbuilt keyboard only the drawing is skipped and show_indicators can catch
// up later. key_context bundles the flags with the settings a translation needs.
bool shift_active = false;
bool caps_lock = false;
bool ctrl_active = false;
bool alt_active = false;
bool select_held = false;

Modifiers engaged_modifiers() {
    return Modifiers{shift_active, ctrl_active, alt_active};
}

KeyContext key_context() {
    return KeyContext{engaged_modifiers(),  select_held,
                      settings.usb_auto,    settings.switch_keys,
                      &usb_key_map,         settings.rotate_pad ? display_rotation() : 0,
                      settings.sessions > 1};
}

static void show_indicator(VornaButton* button, bool engaged) {
    if (!keyboard_shown() || button == nullptr)
        return;
    if (engaged)
        button->Select();
    else
        button->UnSelect();
}

void show_indicators() {
    show_indicator(shift_button, shift_active);
    show_indicator(ctrl_button, ctrl_active);
    show_indicator(alt_button, alt_active);
}

void shift_on() {
    shift_active = true;
    show_indicator(shift_button, true);
}

void shift_off_unless_locked() {
    if (caps_lock)
        return;
    shift_active = false;
    show_indicator(shift_button, false);
}

void shift_toggle() {
    // While the lock is on, shift is active and the off branch does nothing, so toggling leaves it
    // on.
    if (shift_active)
        shift_off_unless_locked();
    else
        shift_on();
}

void lock_toggle() {
    caps_lock = !caps_lock;
    // Shift follows the lock both ways: releasing the lock also drops a shift that was on before
    // it.
    shift_active = caps_lock;
    show_indicator(shift_button, caps_lock);
}

void set_ctrl(bool on) {
    ctrl_active = on;
    show_indicator(ctrl_button, on);
}

void set_alt(bool on) {
    alt_active = on;
    show_indicator(alt_button, on);
}

void set_select(bool held) {
    select_held = held;
}
