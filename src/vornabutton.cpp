/*
 * Draws a key's label straight into a surface's 16-bit pixels, one character to a cell, rightwards
 * from the button's row and column. Selection only swaps the two colours, and no selected state is
 * kept. Each glyph locks the surface, writes its cell, unlocks and then pushes that cell to the
 * display.
 */
#include "vornabutton.h"

#include <climits>

#include <SDL.h>

#include "terminal.h"
#include "vornakey.h"

// Fixed to font_6x10, so buttons keep their size when set_geometry switches the terminal to 4x6.
static const int glyph_width = 6;
static const int glyph_height = 10;

// Whether the 6x10 cell at pixel (x, y) lies wholly inside the surface.
static bool cell_fits(const SDL_Surface* surface, long long x, long long y) {
    // The pitch test keeps two-byte pixels within the row: with a pitch of 320 bytes, x + 6 may
    // reach only 160.
    return x >= 0 && y >= 0 && x + glyph_width <= surface->w && y + glyph_height <= surface->h &&
           (x + glyph_width) * 2 <= surface->pitch;
}

void draw_button_glyph(SDL_Surface* surface, int row, int col, unsigned char ch, int bg, int fg,
                       bool reversed) {
    if (surface == nullptr)
        return;
    // Widened before multiplying, so a huge column cannot overflow int and wrap back into range.
    long long x = static_cast<long long>(col) * glyph_width;
    long long y = static_cast<long long>(row) * glyph_height;
    if (!cell_fits(surface, x, y))
        return;
    if (!lock_surface(surface))
        return;
    // A surface that needs locking may have its pixel memory only while locked.
    if (surface->pixels == nullptr) {
        unlock_surface(surface);
        return;
    }
    // Ten bytes a glyph, one per row: 'A' (65) starts at byte 650.
    const unsigned char* glyph = font_6x10 + ch * glyph_height;
    Uint16 on = static_cast<Uint16>(reversed ? bg : fg);
    Uint16 off = static_cast<Uint16>(reversed ? fg : bg);
    Uint8* base = static_cast<Uint8*>(surface->pixels);
    for (int r = 0; r < glyph_height; ++r) {
        Uint16* out = reinterpret_cast<Uint16*>(base + (y + r) * surface->pitch) + x;
        unsigned bits = glyph[r];
        for (int i = 0; i < glyph_width; ++i)
            out[i] = (bits & (0x80u >> i)) ? on : off;
    }
    // SDL wants the surface unlocked before its update.
    unlock_surface(surface);
    display_update(surface, static_cast<int>(x), static_cast<int>(y), glyph_width, glyph_height);
}

VornaButton::VornaButton(SDL_Surface* surface, int row, int col, VornaKey* key, int bg_color,
                         int fg_color)
    : surface(surface), key(key), row(row), col(col), bg_color(bg_color), fg_color(fg_color) {}

void VornaButton::Draw(bool selected) {
    if (key == nullptr)
        return;
    std::string label = key->Get_Label();
    for (size_t i = 0; i < label.size(); ++i) {
        if (static_cast<long long>(col) + static_cast<long long>(i) > INT_MAX)
            break;
        draw_button_glyph(surface, row, col + static_cast<int>(i),
                          static_cast<unsigned char>(label[i]), bg_color, fg_color, selected);
    }
}

void VornaButton::Select() {
    Draw(true);
}

void VornaButton::UnSelect() {
    Draw(false);
}

// Redraws unselected, so a highlighted button loses its highlight until Select is called again.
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
