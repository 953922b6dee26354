// The display of the SDL fuzz targets: SDL's dummy driver, the video mode set
// once per process (setting it again leaks inside some SDL builds), a fresh
// text layer for every input.
#pragma once

// Traps when ok is false.
void fuzz_check(bool ok);
// SDL on the dummy driver and the 320x240x16 screen, the first time only.
void fuzz_open_screen();
// The screen cleared and a new text layer for the current geometry, as the
// program makes it at start-up; what was left of the last input is freed.
void fuzz_fresh_display();
