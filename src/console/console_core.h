// What the console emulation's own units share: the hooks of the seam that
// carry out a gesture's report, on the console that is their user.
#pragma once

#include "emulation/emulation.h"

// What gestures in the text area act on while the emulation runs.
extern const TouchTarget console_touch_target;
