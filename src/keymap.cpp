/*
 * Turns typed characters, USB keys and arrow directions into bytes appended to pending_output, or
 * into moves of the on-screen keyboard's selection. send_char translates its character with the
 * modifiers as they stand at the call, except under settings.usb_auto, when usb_key_char applies
 * Ctrl by itself and the byte is appended unchanged. Arrow directions go either through
 * arrow_sequence to the output or to the keyboard's current section, and unknown directions have
 * no effect on either path.
 */
#include "keymap.h"

#include <SDL.h>

#include "config.h"
#include "settings.h"
#include "input.h"
#include "pty.h"
#include "vornakeyboard.h"
#include "vornasection.h"

std::map<unsigned char, unsigned char> usb_key_map;

static bool is_lower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
static bool is_upper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

// A missing key counts as mapped to 0; the map is left as it is.
static unsigned char shifted_form(unsigned char c) {
    auto found = usb_key_map.find(c);
    return found == usb_key_map.end() ? 0 : found->second;
}

Modifiers engaged_modifiers() {
    return Modifiers{shift_active, ctrl_active, alt_active};
}

// X's translation: letters and the like lose bits 5 and 6; unshifted, 3 to 7
// give ESC to US, 8 DEL and / US.
int ctrl_code(unsigned char c, CtrlRule rule, bool shifted) {
    if (rule == CtrlRule::letters_only)
        return is_lower(c) ? c & 0x1F : -1;
    // Masking with 0x1F takes both letter cases to the same code: 'C' (0x43) and 'c' (0x63) both
    // give 3, and '[' (0x5B) gives ESC.
    if (c >= 0x40 && c < 0x7F)
        return c & 0x1F;
    if (shifted)
        return -1;
    if (c >= '3' && c <= '7')
        return c - '3' + 0x1B;
    if (c == '8')
        return 0x7F;
    if (c == '/')
        return 0x1F;
    return -1;
}

unsigned char translate_char(unsigned char c, const Modifiers& engaged) {
    // The rule is letters_only, so Ctrl with a digit gives -1 and the character goes on to the
    // Shift and Alt branches. Ctrl with 'c' gives 3 whether or not Shift is engaged.
    int code = engaged.ctrl ? ctrl_code(c, CtrlRule::letters_only, engaged.shift) : -1;
    if (code >= 0) {
        c = static_cast<unsigned char>(code);
    } else if (engaged.shift) {
        if (!is_lower(c)) {
            unsigned char mapped = shifted_form(c);
            return mapped != 0 ? mapped : c;
        }
        c = static_cast<unsigned char>(c - 0x20);
    } else if (engaged.alt && is_upper(c)) {
        c = static_cast<unsigned char>(c + 0x20);
    }
    // Alt comes last because it marks whatever byte the steps above produced: 'a' (0x61) becomes
    // 0xE1, and Ctrl with Alt on 'a' becomes 0x81.
    if (engaged.alt)
        c = static_cast<unsigned char>((c & 0x7F) | 0x80);
    return c;
}

unsigned char usb_key_char(const SDL_keysym& keysym) {
    unsigned int c = keysym.unicode;
    // SDL's Unicode value is used only within 7-bit ASCII. Otherwise, and when it is 0, the low
    // byte of the key symbol stands in.
    if (c < 1 || c > 127)
        c = static_cast<unsigned int>(keysym.sym) & 0xFF;
    // Some SDL builds leave Ctrl out of the Unicode translation.
    if (settings.usb_auto && (keysym.mod & KMOD_CTRL)) {
        int code = ctrl_code(static_cast<unsigned char>(c), CtrlRule::like_x,
                             (keysym.mod & KMOD_SHIFT) != 0);
        if (code >= 0)
            c = static_cast<unsigned int>(code);
    }
    return static_cast<unsigned char>(c);
}

void append_byte(unsigned char byte) {
    pending_output += static_cast<char>(byte);
}

void send_char(char ch) {
    // Plain char may be signed, so the value is made unsigned before it is compared or used as a
    // map key.
    unsigned char c = static_cast<unsigned char>(ch);
    append_byte(settings.usb_auto ? c : translate_char(c, engaged_modifiers()));
}

const char* arrow_sequence(int direction) {
    switch (direction) {
    case pad_up:
        return "\033[A";
    case pad_left:
        return "\033[D";
    case pad_down:
        return "\033[B";
    case pad_right:
        return "\033[C";
    default:
        return nullptr;
    }
}

void send_arrow_sequence(int direction) {
    // The null for an unknown direction must be caught here, since appending a null pointer to a
    // std::string is undefined.
    if (const char* sequence = arrow_sequence(direction))
        pending_output += sequence;
}

void move_selection(int direction) {
    if (!settings.vkeyboard_enabled || keyboard == nullptr)
        return;
    VornaSection* section = keyboard->Current();
    if (section == nullptr)
        return;
    switch (direction) {
    case pad_up:
        section->MoveUp();
        break;
    case pad_left:
        section->MoveLeft();
        break;
    case pad_down:
        section->MoveDown();
        break;
    case pad_right:
        section->MoveRight();
        break;
    default:
        break;
    }
}

void send_arrow(int direction, bool as_sequence) {
    if (as_sequence)
        send_arrow_sequence(direction);
    else
        move_selection(direction);
}
