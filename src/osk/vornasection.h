// A block of the on-screen keyboard: a 3 x 20 grid of buttons with one selection.
#pragma once

#include <string>

class VornaButton;

class VornaSection {
  public:
    VornaSection(int rows, int cols, bool selectable);
    ~VornaSection();
    VornaSection(const VornaSection&) = delete;
    VornaSection& operator=(const VornaSection&) = delete;

    bool isSelectable() const;
    void AddButton(VornaButton* button, int row, int col);
    void SelectButton(int row, int col);
    void MoveRight();
    void MoveLeft();
    void MoveDown();
    void MoveUp();
    void UnSelect();
    // Draws every button again, the selected one highlighted.
    void Draw();
    std::string Get_Val() const;
    std::string Get_Shift_Val() const;
    std::string Get_Ctrl_Val() const;
    // Whether one of the slots holds this button.
    bool HoldsButton(const VornaButton* button) const;
    // The button in a slot of the grid, nullptr outside it.
    VornaButton* ButtonAt(int row, int col) const;
    // The stored position; outside the grid (-1 after UnSelect) nothing is selected.
    int SelectedRow() const { return sel_row; }
    int SelectedCol() const { return sel_col; }

    static const int grid_rows = 3;
    static const int grid_cols = 20;

  private:
    VornaButton* selected_button() const;
    void unselect_for_move();

    VornaButton* buttons[grid_rows][grid_cols];
    int rows;
    int cols;
    int sel_row;
    int sel_col;
    bool selectable;
};
