// Keys in the console emulation: what a key press sends, as the Linux console's
// keyboard would, where it differs from the built-in mode.
#pragma once

#include <string>

#include <SDL.h>

#include "keymap.h"

// What the console emulation does with a key press.
enum class ConsoleKeyAction {
    Modifier,       // a modifier on its own: not taken, the view stays where it is
    PageBack,       // Shift+PageUp: half a screen back into the scrollback
    PageForward,    // Shift+PageDown: half a screen forward
    SwitchFont,     // Ctrl+Shift+F: the other font
    SwitchKeyboard, // Ctrl+Shift+K: the on-screen keyboard hidden or shown
    Paste,          // Shift+Insert, Ctrl+Shift+V: the copy into the shell's input
    BuiltIn,        // not taken: the built-in key handling sends it
    CursorKey,      // an arrow: the library sends it in the cursor key mode the program chose
    BytesSent,      // its bytes are in the string given
};

// Looks at the key and the context; for BytesSent, the bytes to send are in bytes.
// Every action but Modifier and the paging returns the view to the live screen.
ConsoleKeyAction console_key(const SDL_keysym& keysym, const KeyContext& context,
                             std::string* bytes);

// The same for a pad role (after the switch_keys exchange): the combinations
// the built-in mode leaves free page, switch the font and the keyboard; every
// other role is BuiltIn.
ConsoleKeyAction console_pad_button(int button, bool select_held);
