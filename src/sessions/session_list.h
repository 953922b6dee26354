// The sessions' keys carried out, and their list drawn over the top of the
// terminal: a line a slot, its number, a mark ('>' the one shown, '!' it
// rang, '+' output came since it was shown) and its name, or "(new)" for a
// slot not in use. Opened by the pad's chord (ctrl engaged, Start) or Ctrl +
// Alt + 0; the pad's directions or the arrows move the choice; A (12) or
// Return shows the one chosen, made first if it is not in use; B (13) or N
// makes a new one in the first free slot; X (14) or Delete closes the one
// chosen, asking first (X again) when a job other than its shell holds its
// foreground; Start, Y (15), Escape or 0 closes the list. A touch or a click
// on a line chooses it.
#pragma once

class Sessions;

// The dispatcher hands the sessions' keys and, while the list is open, the
// events to sessions from now on; null: none.
void session_list_attach(Sessions* sessions);
bool session_list_open();
// The list drawn again over what output drew (while it is open).
void session_list_redraw();
// A touch at screen pixels while the list is open: the line under it chosen;
// false when the list is not open.
bool session_list_touch(int x, int y);
