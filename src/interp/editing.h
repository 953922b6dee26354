// Cursor movement, scrolling and editing of the text layer.
#pragma once

void move_cursor(int delta);
void carriage_return();
void cursor_tab();
void set_column(int p);
void set_row(int p);
void set_position(int p1, int p2);
void insert_chars(int n);
void delete_chars(int n);
void insert_line();
void erase_line_end();
void erase_display_end();
// Prints a run of glyphs from the cursor on as printing each and moving one
// cell on would, scrolling at the bottom-right cell, but with the underline
// drawn only once, after the last: for held pushes, where only the picture at
// the end is shown.
void print_run(const unsigned char* glyphs, int count);
