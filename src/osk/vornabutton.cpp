// A key of the on-screen keyboard placed at a text cell, drawn plain or reversed.
#include "osk/vornabutton.h"

#include <climits>

#include <SDL.h>

#include "screen/terminal.h"
#include "osk/vornakey.h"

int keyboard_offset_y = 0;

void draw_button_glyph(SDL_Surface* surface, const BitmapFont& font, int row, int col,
                       unsigned char ch, int bg, int fg, bool reversed) {
    long long x = static_cast<long long>(col) * font.width;
    long long y = static_cast<long long>(row) * font.height + keyboard_offset_y;
    if (!write_glyph(surface, x, y, font.byte_glyph(ch), font.width, font.height,
                     reversed ? bg : fg, reversed ? fg : bg))
        return;
    display_update(surface, static_cast<int>(x), static_cast<int>(y), font.width, font.height);
}

VornaButton::VornaButton(SDL_Surface* surface, int row, int col, VornaKey* key, int bg_color,
                         int fg_color)
    : VornaButton(surface, builtin_font_6x10, row, col, key, bg_color, fg_color) {}

VornaButton::VornaButton(SDL_Surface* surface, const BitmapFont& font, int row, int col,
                         VornaKey* key, int bg_color, int fg_color)
    : surface(surface), font(font), key(key), row(row), col(col), bg_color(bg_color),
      fg_color(fg_color) {}

void VornaButton::Draw(bool selected) {
    if (key == nullptr)
        return;
    std::string label = key->Get_Label();
    for (size_t i = 0; i < label.size(); ++i) {
        if (static_cast<long long>(col) + static_cast<long long>(i) > INT_MAX)
            break;
        draw_button_glyph(surface, font, row, col + static_cast<int>(i),
                          static_cast<unsigned char>(label[i]), bg_color, fg_color, selected);
    }
}

void VornaButton::Select() {
    Draw(true);
}

void VornaButton::UnSelect() {
    Draw(false);
}

void VornaButton::Set_Bg_Color(int colour) {
    bg_color = colour;
    Draw(false);
}

void VornaButton::Set_Fg_Color(int colour) {
    fg_color = colour;
    Draw(false);
}

std::string VornaButton::Get_Val() const {
    return key != nullptr ? key->Get_Val() : "";
}

std::string VornaButton::Get_Shift_Val() const {
    return key != nullptr ? key->Get_Shift_Val() : "";
}

std::string VornaButton::Get_Ctrl_Val() const {
    return key != nullptr ? key->Get_Ctrl_Val() : "";
}
