// A key of the on-screen keyboard: three values to send and three labels.
#pragma once

#include <string>

// Holds what a key sends and what it shows in its plain, shift and ctrl states, set by the
// constructors and read through getters.
class VornaKey {
  public:
    explicit VornaKey(std::string a);
    VornaKey(std::string a, std::string b);
    VornaKey(std::string a, std::string b, std::string c, std::string d);
    VornaKey(std::string a, std::string b, std::string c, std::string d, std::string e,
             std::string f);

    std::string Get_Val() const;
    std::string Get_Label() const;
    std::string Get_Shift_Val() const;
    std::string Get_Shift_Label() const;
    std::string Get_Ctrl_Val() const;
    std::string Get_Ctrl_Label() const;

  private:
    // Initialisation follows this order, and the constructors move from arguments in the ctrl
    // fields, so those stay last.
    std::string value;
    std::string label;
    std::string shift_value;
    std::string shift_label;
    std::string ctrl_value;
    std::string ctrl_label;
};
