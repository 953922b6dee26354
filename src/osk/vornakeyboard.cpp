// The on-screen keyboard: its sections, the current one, touches, the modifier section and whether
// it is shown.
#include "osk/vornakeyboard.h"

#include <algorithm>

#include <SDL.h>

#include "settings.h"
#include "screen/terminal.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornasection.h"

// Holds the keyboard's sections in ten slots and routes selection, touches and value queries to
// the current one. touch_to_keyboard turns pixels into text cells, TouchAt turns those into a slot
// and a grid position, and the value getters then read the button selected there. The keyboard
// owns its sections, but a replaced one that still holds a current indicator button is retired
// instead of freed, because the indicator globals point into it.
VornaKeyboard* keyboard = nullptr;

// -1 until the text area switches the keyboard, then 0 hidden or 1 shown.
static int shown_at_run_time = -1;

bool keyboard_shown() {
    return shown_at_run_time < 0 ? settings.vkeyboard_enabled : shown_at_run_time == 1;
}

void set_keyboard_shown(bool shown) {
    shown_at_run_time = shown ? 1 : 0;
}

void keyboard_shown_as_configured() {
    shown_at_run_time = -1;
}
VornaButton* shift_button = nullptr;
VornaButton* ctrl_button = nullptr;
VornaButton* alt_button = nullptr;

// First text row of the keyboard area and the column bounds of slots 0-4.
static const int first_row = 21;
static const int last_row = 23;
// Exclusive upper bounds: slot 0 takes columns below 4, slot 1 takes 4 to 9, and slot 4 takes 31
// to 52.
static const int touch_bounds[5] = {4, 10, 20, 31, 53};

static bool holds_indicator(const VornaSection* section) {
    return section->HoldsButton(shift_button) || section->HoldsButton(ctrl_button) ||
           section->HoldsButton(alt_button);
}

static void forget_indicators(const VornaSection* section) {
    if (section->HoldsButton(shift_button))
        shift_button = nullptr;
    if (section->HoldsButton(ctrl_button))
        ctrl_button = nullptr;
    if (section->HoldsButton(alt_button))
        alt_button = nullptr;
}

VornaKeyboard::VornaKeyboard(int count) : VornaKeyboard(count, builtin_font_6x10) {}

VornaKeyboard::VornaKeyboard(int count, const BitmapFont& font)
    : count(count < 1       ? 1
            : count > slots ? slots
                            : count),
      current(0), font(font) {
    for (auto& slot : sections)
        slot = nullptr;
}

VornaKeyboard::~VornaKeyboard() {
    for (auto& slot : sections) {
        VornaSection* section = slot;
        if (section == nullptr)
            continue;
        // A section may stand in several slots; clearing them all first means it is deleted once.
        for (auto& other : sections)
            if (other == section)
                other = nullptr;
        // Has to precede the delete, since it searches the section's buttons.
        forget_indicators(section);
        delete section;
    }
    for (VornaSection* section : retired) {
        forget_indicators(section);
        delete section;
    }
    retired.clear();
    if (keyboard == this)
        keyboard = nullptr;
}

bool VornaKeyboard::owns(const VornaSection* section) const {
    return std::find(std::begin(sections), std::end(sections), section) != std::end(sections) ||
           std::find(retired.begin(), retired.end(), section) != retired.end();
}

// Frees a section the keyboard no longer holds in a slot; one that holds an
// indicator button is kept so that the indicator globals stay valid.
void VornaKeyboard::release(VornaSection* section) {
    // A section still in another slot or already retired stays alive.
    if (section == nullptr || owns(section))
        return;
    if (holds_indicator(section))
        retired.push_back(section);
    else
        delete section;
}

void VornaKeyboard::AddSection(int index, VornaSection* section) {
    if (index < 0 || index >= slots) {
        // The keyboard takes ownership even of a section it cannot place, so the caller must not
        // use it afterwards unless it was already held.
        release(section);
        return;
    }
    VornaSection* old = sections[index];
    if (old == section)
        return;
    // A retired section put back into a slot leaves the list, or the destructor would free it
    // twice.
    retired.erase(std::remove(retired.begin(), retired.end(), section), retired.end());
    sections[index] = section;
    // Released only after the slot is overwritten, so that owns no longer finds it there.
    release(old);
}

VornaSection* VornaKeyboard::Current() const {
    return sections[current];
}

VornaSection* VornaKeyboard::At(int index) const {
    return index >= 0 && index < slots ? sections[index] : nullptr;
}

void VornaKeyboard::SelectSection(int index) {
    if (index < 0 || index >= slots || sections[index] == nullptr)
        return;
    // The previously current section keeps its highlight here; NextSection and PrevSection
    // unselect it beforehand.
    sections[index]->SelectButton(0, 0);
    current = index;
}

void VornaKeyboard::UnSelectSection(int index) {
    if (index < 0 || index >= slots || sections[index] == nullptr)
        return;
    sections[index]->UnSelect();
}

void VornaKeyboard::NextSection() {
    UnSelectSection(current);
    int start = current;
    // At most count steps, enough to come round to the starting slot again. If nothing is
    // selectable, current is restored.
    for (int i = 0; i < count; ++i) {
        current = (current + 1) % count;
        if (sections[current] != nullptr && sections[current]->isSelectable()) {
            SelectSection(current);
            return;
        }
    }
    current = start;
}

void VornaKeyboard::PrevSection() {
    UnSelectSection(current);
    int start = current;
    for (int i = 0; i < count; ++i) {
        // Wraps before the decrement: from slot 0 with a count of 5, the next one tried is slot 4.
        if (current == 0)
            current = count;
        current -= 1;
        if (sections[current] != nullptr && sections[current]->isSelectable()) {
            SelectSection(current);
            return;
        }
    }
    current = start;
}

// Grid column of a touched text column inside the range of a slot.
static int touch_column(int slot, int col) {
    switch (slot) {
    case 0:
        return col - 1;
    case 1:
        return col - 5;
    case 2:
        return col - 11;
    case 3:
        return col - 21;
    default:
        // Keys are three columns wide up to 36 and four after that: 35 gives 1 and 42 gives 3.
        // Division truncates toward zero, so the edge columns 31 and 37 give 0 and 2.
        return col <= 36 ? (col - 32) / 3 : (col - 38) / 4 + 2;
    }
}

void VornaKeyboard::TouchAt(int col, int row) {
    if (row < first_row || row > last_row || col < 1 || col > 53)
        return;
    int slot = 0;
    while (slot < 5 && touch_bounds[slot] <= col)
        ++slot;
    if (slot == 5 || sections[slot] == nullptr)
        return;
    UnSelectSection(current);
    current = slot;
    // An edge column such as 4 in slot 1 gives grid column -1, which SelectButton ignores; the
    // slot still becomes current.
    sections[slot]->SelectButton(row - first_row, touch_column(slot, col));
}

void VornaKeyboard::Draw() {
    for (int i = 0; i < slots; ++i)
        if (sections[i] != nullptr && std::find(std::begin(sections), std::begin(sections) + i,
                                                sections[i]) == std::begin(sections) + i)
            sections[i]->Draw();
}

std::string VornaKeyboard::Get_Val() const {
    return sections[current] != nullptr ? sections[current]->Get_Val() : std::string();
}

std::string VornaKeyboard::Get_Shift_Val() const {
    return sections[current] != nullptr ? sections[current]->Get_Shift_Val() : std::string();
}

std::string VornaKeyboard::Get_Ctrl_Val() const {
    return sections[current] != nullptr ? sections[current]->Get_Ctrl_Val() : std::string();
}

void touch_to_keyboard(int x, int y) {
    if (keyboard != nullptr && y >= keyboard_offset_y)
        keyboard->TouchAt(x / keyboard->Get_Font().width,
                          (y - keyboard_offset_y) / keyboard->Get_Font().height);
}

void build_modifier_section() {
    if (keyboard == nullptr)
        return;
    const BitmapFont& font = keyboard->Get_Font();
    VornaSection* section = new VornaSection(3, 2, false);
    static const char* const labels[3] = {"SHF", "CTR", "ALT"};
    for (int i = 0; i < 3; ++i) {
        VornaKey* key = new VornaKey("", labels[i]);
        section->AddButton(
            new VornaButton(screen_surface, font, first_row + i, 0, key, 0xFFFFFF, 0), i, 0);
    }
    VornaButton** indicators[3] = {&shift_button, &ctrl_button, &alt_button};
    for (int i = 0; i < 3; ++i) {
        VornaKey* key = new VornaKey("", " ");
        *indicators[i] = new VornaButton(screen_surface, font, first_row + i, 3, key, 0, 0x07E0);
        section->AddButton(*indicators[i], i, 1);
    }
    keyboard->AddSection(0, section);
}
