// The text screen: cell geometry, colours, glyph tables, composition, cursor.
#pragma once

#include <SDL.h>

#include "display/display.h"
#include "display/glyph_blit.h"
#include "display/picture.h"
#include "screen/font.h"

// The text area's height while the on-screen keyboard shows below it: 210 on
// the classic screen, the screen's height less the keyboard's on a larger one.
const int classic_text_height_with_keyboard = 210;
extern int text_height_with_keyboard;

extern int cell_width;
extern int cell_height;
extern const unsigned char* font_table;
// The bytes of one glyph of font_table: cell_height rows of its row bytes.
extern int glyph_stride;
extern int text_height;
extern int term_cols;
extern int term_rows;

extern int cursor_pos;
extern int saved_cursor_pos;
extern int cursor_drawn_at;
// False while the program on the terminal has hidden the cursor: draw_cursor draws none.
// Written here alone, through set_cursor_visible.
extern bool cursor_visible;
void set_cursor_visible(bool visible);

extern int default_fg;
extern int default_bg;
extern int current_fg;
extern int current_bg;
extern int cursor_color;
extern unsigned char reverse_video;

extern const int sgr_palette[8];

extern const unsigned char font_6x10[256 * 10];
extern const unsigned char font_4x6[256 * 6];

// Picks the 6x10 (size != 2) or the 4x6 font (size == 2) and derives the grid:
// set_terminal_font with builtin_font(term_size).
void set_geometry(int term_size, bool with_keyboard);
// The font in use: font_table, cell_width and cell_height are its byte table
// and its cell.
const BitmapFont& terminal_font();
// How many times the font in use changed: what was made for it stays good
// while the count stays (cheaper to ask at every glyph than the font itself).
extern unsigned terminal_font_changes;
// Draws the text screen in a font from now on and derives its grid, for the
// text area with or without the keyboard below it. The built-in mode draws
// from the byte table: it takes a font that has one.
void set_terminal_font(const BitmapFont& font, bool with_keyboard);

void draw_glyph(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                unsigned char ch, int bg, int fg, unsigned char reverse);
void erase_cell(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                int colour);
void compose_rect(int x, int y, int w, int h);
// compose_rect without the push; false when nothing was composed.
bool compose_pixels(int x, int y, int w, int h);
void draw_cursor();
void erase_cursor();

// Held pushes: while they are held, compose_rect and the underline only gather
// the box of what they touched (the underline is still drawn on the screen);
// terminal_show_held composes that box once, lays the underline again where
// it stands, and pushes the box. Not held (the start), every change is pushed
// at once.
void terminal_hold_pushes(bool held);
// Whether something gathered waits for terminal_show_held.
bool terminal_pushes_waiting();
void terminal_show_held();
