// A block of the on-screen keyboard: its grid of buttons and the selection.
#include "osk/vornasection.h"

#include "osk/vornabutton.h"

static int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

static bool in_grid(int row, int col) {
    return row >= 0 && col >= 0 && row < VornaSection::grid_rows && col < VornaSection::grid_cols;
}

VornaSection::VornaSection(int rows, int cols, bool selectable)
    : rows(clamp(rows, 1, grid_rows)), cols(clamp(cols, 1, grid_cols)), sel_row(-1), sel_col(-1),
      selectable(selectable) {
    for (auto& line : buttons)
        for (auto& slot : line)
            slot = nullptr;
}

VornaSection::~VornaSection() {
    for (int r = 0; r < grid_rows; ++r) {
        for (int c = 0; c < grid_cols; ++c) {
            VornaButton* button = buttons[r][c];
            if (button == nullptr)
                continue;
            // A button placed in several slots is freed once.
            for (auto& line : buttons)
                for (auto& slot : line)
                    if (slot == button)
                        slot = nullptr;
            delete button;
        }
    }
}

bool VornaSection::isSelectable() const {
    return selectable;
}

bool VornaSection::HoldsButton(const VornaButton* button) const {
    if (button == nullptr)
        return false;
    for (const auto& line : buttons)
        for (const auto& slot : line)
            if (slot == button)
                return true;
    return false;
}

VornaButton* VornaSection::ButtonAt(int row, int col) const {
    return in_grid(row, col) ? buttons[row][col] : nullptr;
}

// A section that is not selectable has only a stored position, never a selection.
VornaButton* VornaSection::selected_button() const {
    return selectable && in_grid(sel_row, sel_col) ? buttons[sel_row][sel_col] : nullptr;
}

void VornaSection::Draw() {
    VornaButton* selected = selected_button();
    for (int r = 0; r < grid_rows; ++r)
        for (int c = 0; c < grid_cols; ++c)
            if (VornaButton* button = buttons[r][c])
                button->Draw(button == selected);
}

// The section owns what it is given: a button it cannot place, or one it
// replaces, is freed unless another slot still holds it.
void VornaSection::AddButton(VornaButton* button, int row, int col) {
    if (button == nullptr)
        return;
    if (!in_grid(row, col)) {
        if (!HoldsButton(button))
            delete button;
        return;
    }
    button->Draw(false);
    VornaButton* old = buttons[row][col];
    buttons[row][col] = button;
    if (old != nullptr && old != button && !HoldsButton(old))
        delete old;
}

void VornaSection::SelectButton(int row, int col) {
    if (!selectable || !in_grid(row, col))
        return;
    if (VornaButton* previous = selected_button())
        previous->UnSelect();
    sel_row = row;
    sel_col = col;
    if (VornaButton* button = buttons[row][col])
        button->Select();
}

// First step of every move. A section that is not selectable never highlights
// a button, so it leaves its buttons alone: the modifier indicators, which the
// dispatcher selects directly, keep showing their state.
void VornaSection::unselect_for_move() {
    if (VornaButton* button = selected_button())
        button->UnSelect();
}

void VornaSection::MoveRight() {
    unselect_for_move();
    sel_col = (sel_col + 1) % cols;
    SelectButton(sel_row, sel_col);
}

void VornaSection::MoveLeft() {
    unselect_for_move();
    if (sel_col == 0)
        sel_col = cols;
    sel_col -= 1;
    SelectButton(sel_row, sel_col);
}

void VornaSection::MoveDown() {
    unselect_for_move();
    sel_row = (sel_row + 1) % rows;
    SelectButton(sel_row, sel_col);
}

void VornaSection::MoveUp() {
    unselect_for_move();
    if (sel_row == 0)
        sel_row = rows;
    sel_row -= 1;
    SelectButton(sel_row, sel_col);
}

void VornaSection::UnSelect() {
    if (!selectable || sel_row < 0 || sel_col < 0)
        return;
    if (VornaButton* button = selected_button())
        button->UnSelect();
    sel_row = -1;
    sel_col = -1;
}

std::string VornaSection::Get_Val() const {
    VornaButton* button = selected_button();
    return button != nullptr ? button->Get_Val() : std::string();
}

std::string VornaSection::Get_Shift_Val() const {
    VornaButton* button = selected_button();
    return button != nullptr ? button->Get_Shift_Val() : std::string();
}

std::string VornaSection::Get_Ctrl_Val() const {
    VornaButton* button = selected_button();
    return button != nullptr ? button->Get_Ctrl_Val() : std::string();
}
