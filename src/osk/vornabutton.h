// A key placed at a text cell of a surface, drawn plain or reversed.
#pragma once

#include <string>

#include "screen/font.h"

struct SDL_Surface;
class VornaKey;

// The keyboard's layout, made for the classic 240 rows, is drawn this many
// pixels lower: at the foot of a screen taller than the layout blown up.
extern int keyboard_offset_y;

// The glyph of byte ch in the cell (row, col) of a font's grid, keyboard_offset_y lower.
void draw_button_glyph(SDL_Surface* surface, const BitmapFont& font, int row, int col,
                       unsigned char ch, int bg, int fg, bool reversed);

class VornaButton {
  public:
    // In the 6x10 font.
    VornaButton(SDL_Surface* surface, int row, int col, VornaKey* key, int bg_color, int fg_color);
    // At a cell of the font's grid, its label in that font.
    VornaButton(SDL_Surface* surface, const BitmapFont& font, int row, int col, VornaKey* key,
                int bg_color, int fg_color);

    void Draw(bool selected);
    void Select();
    void UnSelect();
    void Set_Bg_Color(int colour);
    void Set_Fg_Color(int colour);
    std::string Get_Val() const;
    std::string Get_Shift_Val() const;
    std::string Get_Ctrl_Val() const;
    // The key it shows; the button does not own it.
    VornaKey* Key() const { return key; }

  private:
    SDL_Surface* surface;
    BitmapFont font{};
    VornaKey* key;
    int row;
    int col;
    int bg_color;
    int fg_color;
};
