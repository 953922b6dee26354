// Where the console emulation's view is while it shows the scrollback, drawn
// on the screen above the text layer (so that taking it away is composing the
// text again): in the 6x10 layout a bar in the two-pixel margin right of the
// text, as tall and as far down as the view is in the lines held and the
// screen; in the 4x6 layout, which has no margin, a label "-N" (N lines back)
// over the top right corner, in the default colours reversed.
#pragma once

#include <string>

// The label for a view lines_back lines back; empty for the live screen.
std::string view_indicator_label(int lines_back);
// The bar's pixel rows [top, bottom) in a text area height pixels tall.
void view_indicator_bar(int lines_back, int lines_held, int rows, int height, int* top,
                        int* bottom);

// Draws the indicator for a view lines_back (> 0) lines back into lines_held,
// or takes the one shown away (0), and pushes what it changed.
void view_indicator_show(int lines_back, int lines_held);
// The pixels of a box were composed again: an indicator under them is drawn
// again at the next show.
void view_indicator_composed_over(int x, int y, int w, int h);
