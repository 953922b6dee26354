// What the console emulation's own units share: the hooks of the seam that
// carry out a key's decision and a gesture's report, on the console that is
// their user.
#pragma once

#include "emulation/emulation.h"

// What gestures in the text area act on while the emulation runs.
extern const TouchTarget console_touch_target;
// What a decision of the console's translator asks of the emulation: the
// highlight cleared, the view back on the live screen, a page, a paste, a
// cursor key; true when it is carried out in full.
bool console_act(void* user, const KeyDecision& decision);
