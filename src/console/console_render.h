// What the text layer shows: the library's cells as it draws them, their
// shadow with the cells to look at again, and the redraw that paints what
// differs and pushes it in one box.
#pragma once

#include <vterm.h>

#include "console/console_scrollback.h"

// count cells of the library converted one after another into out, as the text layer draws them.
void cells_from_vterm(const VTermScreenCell* cells, int count, TextCell* out);
// A blank in the default colours.
TextCell blank_cell();

// A shadow of rows x cols blank cells in the default colours; with
// pixels_unknown each is painted at the next redraw whatever it holds.
void shadow_reset(int rows, int cols, bool pixels_unknown);
// The cells of the rectangle are looked at again at the next redraw.
void shadow_mark_damaged(int start_row, int end_row, int start_col, int end_col);
void shadow_mark_all_damaged();
// Moves a block of cells, pixels and bookkeeping alike, as the library scrolls.
void shadow_move_block(VTermRect dest, VTermRect src);
// Paints the damaged cells that differ from what the text layer holds: the
// scrollback's kept lines on the rows it pages over, else the screen's; then
// the view's place over it.
void shadow_redraw(VTermScreen* screen, const ConsoleScrollback& scrollback);
// Cells shown reversed (the selection, the bell's flash): while active()
// holds, each cell where reversed(line, col) holds, lines counted from the
// scrollback's oldest kept line; each is handed user. Null: none.
struct ShadowMarks {
    bool (*active)(const void* user);
    bool (*reversed)(const void* user, int line, int col);
};
void shadow_set_marks(const ShadowMarks* marks, const void* user);
// What the text layer shows at a cell inside the shadow.
const TextCell& shadow_cell(int row, int col);
