// A key of the on-screen keyboard: its three values and three labels.
#include "osk/vornakey.h"

#include <utility>

// Stores three pairs of value and label, for plain, shift and ctrl, and returns copies of them.
// The shorter constructors fill the missing pairs from the plain one: one string serves for all
// six, two repeat their pair three times, and four leave ctrl equal to plain.
VornaKey::VornaKey(std::string a)
    : value(a), label(a), shift_value(a), shift_label(a), ctrl_value(a), ctrl_label(std::move(a)) {}

VornaKey::VornaKey(std::string a, std::string b)
    : value(a), label(b), shift_value(a), shift_label(b), ctrl_value(std::move(a)),
      ctrl_label(std::move(b)) {}

VornaKey::VornaKey(std::string a, std::string b, std::string c, std::string d)
    : value(a), label(b), shift_value(std::move(c)), shift_label(std::move(d)),
      ctrl_value(std::move(a)), ctrl_label(std::move(b)) {}

VornaKey::VornaKey(std::string a, std::string b, std::string c, std::string d, std::string e,
                   std::string f)
    : value(std::move(a)), label(std::move(b)), shift_value(std::move(c)),
      shift_label(std::move(d)), ctrl_value(std::move(e)), ctrl_label(std::move(f)) {}

std::string VornaKey::Get_Val() const {
    return value;
}
std::string VornaKey::Get_Label() const {
    return label;
}
std::string VornaKey::Get_Shift_Val() const {
    return shift_value;
}
std::string VornaKey::Get_Shift_Label() const {
    return shift_label;
}
std::string VornaKey::Get_Ctrl_Val() const {
    return ctrl_value;
}
std::string VornaKey::Get_Ctrl_Label() const {
    return ctrl_label;
}
