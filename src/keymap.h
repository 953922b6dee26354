// Key translation: a typed character and the modifiers engaged to the bytes
// the shell receives, and the arrows.
#pragma once

#include <map>

struct SDL_keysym;

extern std::map<unsigned char, unsigned char> usb_key_map;

// The modifiers a translation applies.
struct Modifiers {
    bool shift;
    bool ctrl;
    bool alt;
};
// The flags of the dispatcher as they stand.
Modifiers engaged_modifiers();

// Which characters Ctrl turns into control codes: the program's own Ctrl only
// the lower-case letters; SDL's translation of a held Ctrl goes as X's does.
enum class CtrlRule { letters_only, like_x };
// The control code Ctrl makes of c, or -1 when it leaves c as it is.
int ctrl_code(unsigned char c, CtrlRule rule, bool shifted);

// The one byte c becomes under the modifiers (send_char's rules without usb_auto).
unsigned char translate_char(unsigned char c, const Modifiers& engaged);
// The byte a USB key without a fixed meaning sends, before send_char's modifiers.
unsigned char usb_key_char(const SDL_keysym& keysym);

void append_byte(unsigned char byte);
void send_char(char c);

// The arrows, named by the pad's direction buttons (0 up, 2 left, 4 down, 6
// right); other numbers do nothing.
// ESC [ A-D, or null for another direction.
const char* arrow_sequence(int direction);
void send_arrow_sequence(int direction);
// Moves the on-screen keyboard's selection, when the keyboard is usable.
void move_selection(int direction);
// One of the two, as as_sequence says.
void send_arrow(int direction, bool as_sequence);
