// The console drawn at the display's own pixels: with a font read from a file
// the screen is the display's size (on a desktop the window's, as scale gives
// it), the grid the font's cells in it and the keyboard blown up to fit.
#pragma once

// The screen for a display of display_w x display_h: on a display of its own
// (not a desktop's window) the display itself, whatever the scale; else the
// window scale gives (320n x 240n, n the largest that fits for auto); turned
// for a rotation of 90 or 270. A side of 0 (nothing reported) is not known.
void panel_screen_size(int scale, bool own_display, bool sideways, int display_w, int display_h,
                       int* w, int* h);

// The keyboard's scale on a screen of w x h: keyboard_scale when it is a whole
// number that fits, else the largest that fits the width and the height.
int keyboard_scale_for(int w, int h, int keyboard_scale);

// The keyboard on a screen h pixels high at keyboard scale k: its layout,
// made for the classic 320x240 screen, blown up by k at the screen's foot,
// *offset pixels lower than the layout places it; *text_height the rows
// above it.
void keyboard_place(int h, int k, int* text_height, int* offset);

// Whether the screen is the display's: the console emulation with a font read
// from a file.
bool panel_screen_wanted();

// SDL started, the video mode not yet set: the screen's size from the display,
// the keyboard's scale and font, the text area's height and the grid. Returns
// the scale the display is opened with: 1, the screen being the display.
int panel_screen_prepare();

// The next shipped size of the console's font up (direction > 0) or down, the
// terminal resized and the shell told; false when there is none, or the font
// in use was not read from a file.
bool step_font_size(int direction);
