#include "keymap.h"

#include "config.h"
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

static void append_byte(unsigned char byte) {
    pending_output += static_cast<char>(byte);
}

void send_char(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (usb_auto) {
        append_byte(c);
        return;
    }
    if (ctrl_active && is_lower(c)) {
        c = static_cast<unsigned char>(c - 0x60);
    } else if (shift_active) {
        if (!is_lower(c)) {
            unsigned char mapped = shifted_form(c);
            append_byte(mapped != 0 ? mapped : c);
            return;
        }
        c = static_cast<unsigned char>(c - 0x20);
    } else if (alt_active && is_upper(c)) {
        c = static_cast<unsigned char>(c + 0x20);
    }
    if (alt_active)
        c = static_cast<unsigned char>((c & 0x7F) | 0x80);
    append_byte(c);
}

void send_arrow(int direction, bool as_sequence) {
    char letter;
    switch (direction) {
    case 0:
        letter = 'A';
        break;
    case 2:
        letter = 'D';
        break;
    case 4:
        letter = 'B';
        break;
    case 6:
        letter = 'C';
        break;
    default:
        return;
    }
    if (as_sequence) {
        pending_output += "\033[";
        pending_output += letter;
        return;
    }
    if (!vkeyboard_enabled || keyboard == nullptr)
        return;
    VornaSection* section = keyboard->Current();
    if (section == nullptr)
        return;
    switch (direction) {
    case 0:
        section->MoveUp();
        break;
    case 2:
        section->MoveLeft();
        break;
    case 4:
        section->MoveDown();
        break;
    default:
        section->MoveRight();
        break;
    }
}
