// Stand-in for the button operations a section uses: it records each call and
// answers the getters with its own position.
#include "button_double.h"

#include "osk/vornabutton.h"

// The list is built at the first call and returned by reference, so tests can clear it and compare
// it in place.
std::vector<std::string>& button_calls() {
    static std::vector<std::string> calls;
    return calls;
}

static std::string where(int row, int col) {
    return std::to_string(row) + "," + std::to_string(col);
}

// Building a button logs nothing, so the log holds just the calls made on it afterwards.
VornaButton::VornaButton(SDL_Surface* surface, int row, int col, VornaKey* key, int bg_color,
                         int fg_color)
    : surface(surface), key(key), row(row), col(col), bg_color(bg_color), fg_color(fg_color) {}

void VornaButton::Draw(bool selected) {
    button_calls().push_back((selected ? "draw* " : "draw ") + where(row, col));
}

void VornaButton::Select() {
    button_calls().push_back("sel " + where(row, col));
}

void VornaButton::UnSelect() {
    button_calls().push_back("unsel " + where(row, col));
}

// The prefix v, s or c shows which getter the section used: a button built at 1,4 answers v1,4
// here.
std::string VornaButton::Get_Val() const {
    return "v" + where(row, col);
}

std::string VornaButton::Get_Shift_Val() const {
    return "s" + where(row, col);
}

std::string VornaButton::Get_Ctrl_Val() const {
    return "c" + where(row, col);
}
