// Text screen: surfaces, cell geometry, colours, glyph tables, cursor.
#pragma once

#include <SDL.h>

extern SDL_Surface* screen_surface;
extern SDL_Surface* background_surface;
extern SDL_Surface* text_surface;

extern int cell_width;
extern int cell_height;
extern const unsigned char* font_table;
extern int text_height;
extern int term_cols;
extern int term_rows;

extern int cursor_pos;
extern int saved_cursor_pos;
extern int cursor_drawn_at;
// False while the program on the terminal has hidden the cursor: draw_cursor draws none.
extern bool cursor_visible;

extern int default_fg;
extern int default_bg;
extern int current_fg;
extern int current_bg;
extern int cursor_color;
extern unsigned char reverse_video;

extern const int sgr_palette[8];

extern const unsigned char font_6x10[256 * 10];
extern const unsigned char font_4x6[256 * 6];

// Picks the 6x10 (size != 2) or the 4x6 font (size == 2) and derives the grid.
void set_geometry(int term_size, bool with_keyboard);

// True from a successful SDL_Init until display_shutdown.
extern bool sdl_active;
// True while the screen and text layer exist and SDL has not been shut down.
bool display_live();
// SDL_Quit, after which nothing draws any more.
void display_shutdown();

// The one place that pushes pixels of a surface to the display.
void display_update(SDL_Surface* surface, int x, int y, int w, int h);
// From display_hold to display_release the pushes of the screen are only
// gathered; the release makes one push of the box around them (of the whole
// screen where SDL holds partial updates back), so that it is shown at once.
void display_hold();
void display_release();
// Whether a partial update was pushed that SDL may hold back (sdl12-compat
// does, until a later update or event poll), and the push that shows it.
bool display_update_unshown();
void display_show();
// What display_update calls: SDL_UpdateRect, or a recorder in tests.
extern void(SDLCALL* display_push)(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h);

// Return false when the lock failed; the caller must not touch the pixels then.
bool lock_surface(SDL_Surface* surface);
void unlock_surface(SDL_Surface* surface);

// Writes the width x height glyph bits at pixel (x, y) of a 16-bit surface,
// set bits in on, clear bits in off. False when the block is not wholly on
// the surface or the lock failed: then no pixel was touched.
bool write_glyph(SDL_Surface* surface, long long x, long long y, const unsigned char* glyph,
                 int width, int height, int on, int off);
// One glyph of a row of them: its rows, its colours, and a line under it.
struct GlyphPaint {
    const unsigned char* rows;
    Uint16 on, off;
    bool underline;
};
// Writes count glyphs side by side from pixel (x, y), as write_glyph writes
// each; the same false when the whole row of them is not on the surface, or none is given.
bool write_glyphs(SDL_Surface* surface, long long x, long long y, const GlyphPaint* glyphs,
                  int count, int width, int height);

// Loads the picture at path (if any) as background_surface, keeping the old
// one when it cannot be loaded, copies it onto the screen and updates it all.
// A picture that declares a side above picture_side_limit is refused with a
// message before it is decoded.
void load_background(const char* path);
// Copies background_surface (if any) onto the screen and updates it all.
void show_background();
const int picture_side_limit = 4096;
// The width and height a PNG, GIF, BMP or JPEG file declares; false otherwise.
bool picture_size(const char* path, long long* w, long long* h);

void draw_glyph(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                unsigned char ch, int bg, int fg, unsigned char reverse);
void erase_cell(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                int colour);
void compose_rect(int x, int y, int w, int h);
// compose_rect without the push; false when nothing was composed.
bool compose_pixels(int x, int y, int w, int h);
void draw_cursor();
void erase_cursor();
