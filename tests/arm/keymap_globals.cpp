// What key translation reads from the rest of the program, for the cross build
// that has no SDL: the flags and queues it shares, and a keyboard that is absent.
#include <string>

#include "vornakeyboard.h"

bool shift_active = false;
bool caps_lock = false;
bool ctrl_active = false;
bool alt_active = false;
bool select_held = false;

bool vkeyboard_enabled = true;
bool usb_auto = true;

std::string pending_output;

VornaKeyboard* keyboard = nullptr;

VornaSection* VornaKeyboard::Current() const {
    return nullptr;
}
