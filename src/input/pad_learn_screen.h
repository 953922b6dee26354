// The learning of the pad and its offer, on the whole screen until they end.
#pragma once

#include <string>
#include <vector>

#include "screen/font.h"

// The offer of the learning: shown until it is answered; true when it was
// taken (an input held for a second). Declined (a tap, or nothing), the pad's
// name is added to those declined before (declined) in the configuration
// file at config_path, so that the pad is not asked about again. The text is
// drawn in the font given.
bool pad_offer_run(const std::string& config_path, const std::string& pad_name,
                   const std::vector<std::string>& declined,
                   const BitmapFont& font = builtin_font_6x10);
// Learns the pad, writes the section into the file at config_path and lays
// it over the pad at once; the screen as it was afterwards.
void pad_learn_run(const std::string& config_path, const std::string& pad_name,
                   const BitmapFont& font = builtin_font_6x10);
