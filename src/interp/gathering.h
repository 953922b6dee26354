// The built-in interpreter's pushes gathered: with a frame of N ms its drawing
// goes into the layers as it comes but reaches the display, the box of what
// changed in one push, at once when no more output waits and otherwise at
// most once a frame.
#pragma once

// frame_ms > 0 gathers the pushes, one showing at most every frame_ms while
// output keeps coming; 0 pushes every change at once.
void interpreter_gather(int frame_ms);
bool interpreter_gathering();
// Whether drawing waits to be shown, and its showing: at once unless
// more_waiting, and then once the frame has passed since the last.
bool interpreter_drawing_held();
void interpreter_show(bool more_waiting);
