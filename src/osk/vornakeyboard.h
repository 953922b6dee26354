// The on-screen keyboard: up to ten sections, one current; and whether it is shown.
#pragma once

#include <string>
#include <vector>

#include "screen/font.h"

class VornaSection;
class VornaButton;

class VornaKeyboard {
  public:
    // Laid out in the 6x10 font's cells.
    explicit VornaKeyboard(int count);
    // Laid out in a font's cells: where touches fall, and the modifier
    // section's labels.
    VornaKeyboard(int count, const BitmapFont& font);
    ~VornaKeyboard();
    VornaKeyboard(const VornaKeyboard&) = delete;
    VornaKeyboard& operator=(const VornaKeyboard&) = delete;

    void AddSection(int index, VornaSection* section);
    VornaSection* Current() const;
    // The section in a slot, nullptr for an empty slot or one outside the range.
    VornaSection* At(int index) const;
    void SelectSection(int index);
    void UnSelectSection(int index);
    void NextSection();
    void PrevSection();
    void TouchAt(int col, int row);
    // Draws every section again with its selection.
    void Draw();
    std::string Get_Val() const;
    std::string Get_Shift_Val() const;
    std::string Get_Ctrl_Val() const;
    const BitmapFont& Get_Font() const { return font; }

    static const int slots = 10;

  private:
    bool owns(const VornaSection* section) const;
    void release(VornaSection* section);

    VornaSection* sections[slots];
    int count;
    int current;
    BitmapFont font;
    // Replaced sections that still hold an indicator button; freed with the keyboard.
    std::vector<VornaSection*> retired;
};

extern VornaKeyboard* keyboard;
// Whether the keyboard is shown and usable: vkeyboard_enabled as configured
// until the text area shows or hides it at run time (set_text_area, the one
// caller of set_keyboard_shown); the configured value stays as it was read.
bool keyboard_shown();
void set_keyboard_shown(bool shown);
// As configured again, when the configuration is read.
void keyboard_shown_as_configured();
// A touch at screen pixel (x, y) selects the key of keyboard under it.
void touch_to_keyboard(int x, int y);
extern VornaButton* shift_button;
extern VornaButton* ctrl_button;
extern VornaButton* alt_button;

// Builds section 0 into keyboard: the labels and the three indicators.
void build_modifier_section();
