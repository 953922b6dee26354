// The text layer's scrolling: at once, or, while pushes are held, deferred:
// each scroll keeps only the last row's pixels aside and blanks that row,
// and the rows above it move once, for all the scrolls since, when the layer
// is next composed or drawn on above its last row.
#pragma once

#include <SDL.h>

// Deferred or at once; turning it off settles what is pending.
void layer_scroll_defer(bool deferred);
// Moves the text up by k rows (1 <= k <= term_rows) and fills the k rows
// brought in at the bottom with colour.
void layer_scroll_up(int k, Uint16 colour);
// Moves what deferred scrolls left pending: the layer is then what scrolling
// at once would have made it.
void layer_settle();
