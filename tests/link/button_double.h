// Call log of the stand-in buttons.
#pragma once

#include <string>
#include <vector>

// One entry per call: "draw r,c" or "draw* r,c" (selected), "sel r,c",
// "unsel r,c", where r,c are the row and column the button was built with.
std::vector<std::string>& button_calls();
