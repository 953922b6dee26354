// The text screen: its grid and colours, the text layer composed over the
// picture onto the screen, glyphs drawn into cells, and the cursor.
#include "screen/terminal.h"

#include <cstring>

#include "screen/layer_scroll.h"

int cell_width = 6;
int cell_height = 10;
const unsigned char* font_table = font_6x10;
int glyph_stride = 10;
int text_height_with_keyboard = classic_text_height_with_keyboard;
int text_height = classic_text_height_with_keyboard;
int term_cols = classic_screen_width / 6;
int term_rows = classic_text_height_with_keyboard / 10;

int cursor_pos = 0;
int saved_cursor_pos = 0;
int cursor_drawn_at = -1;
bool cursor_visible = true;

int default_fg = 0xffff;
int default_bg = 0x0000;
int current_fg = 0xffff;
int current_bg = 0x0000;
int cursor_color = 0x07e0;
unsigned char reverse_video = 0;

const int sgr_palette[8] = {0x0000, 0xf800, 0x07e0, 0xffe0, 0x001f, 0xf81f, 0x07ff, 0xffff};

#include "screen/terminal_fonts.inc"

// A copy of the font given: its tables must outlive it, the value need not.
static BitmapFont font_in_use = builtin_font_6x10;
unsigned terminal_font_changes = 0;

const BitmapFont& terminal_font() {
    return font_in_use;
}

void set_terminal_font(const BitmapFont& font, bool with_keyboard) {
    if (font != font_in_use)
        ++terminal_font_changes;
    font_in_use = font;
    text_height = with_keyboard ? text_height_with_keyboard : screen_height;
    cell_width = font.width;
    cell_height = font.height;
    font_table = font.byte_glyphs;
    glyph_stride = static_cast<int>(font.glyph_bytes());
    term_cols = screen_width / cell_width;
    term_rows = text_height / cell_height;
}

void set_geometry(int term_size, bool with_keyboard) {
    set_terminal_font(builtin_font(term_size), with_keyboard);
}

// Fills the part of the rectangle that the background picture leaves uncovered.
static void fill_uncovered(SDL_Rect r) {
    int bw = background_surface ? background_surface->w : 0;
    int bh = background_surface ? background_surface->h : 0;
    Uint32 colour = static_cast<Uint16>(default_bg);
    if (r.x + r.w > bw) {
        int x = r.x > bw ? r.x : bw;
        SDL_Rect right = {static_cast<Sint16>(x), r.y, static_cast<Uint16>(r.x + r.w - x), r.h};
        SDL_FillRect(screen_surface, &right, colour);
    }
    if (r.y + r.h > bh) {
        int y = r.y > bh ? r.y : bh;
        SDL_Rect below = {r.x, static_cast<Sint16>(y), r.w, static_cast<Uint16>(r.y + r.h - y)};
        SDL_FillRect(screen_surface, &below, colour);
    }
}

// One row of text over the picture: key-coloured text pixels show the picture.
// Kept out of line: inlined, the loop is no longer vectorised.
__attribute__((noinline)) static void compose_row(Uint16* __restrict out,
                                                  const Uint16* __restrict text,
                                                  const Uint16* __restrict under, int w, bool keyed,
                                                  Uint16 key) {
    if (!keyed) {
        memcpy(out, text, static_cast<size_t>(w) * 2);
        return;
    }
    // Both read unconditionally, so that the loop vectorises.
    for (int i = 0; i < w; ++i) {
        Uint16 t = text[i];
        Uint16 u = under[i];
        out[i] = t == key ? u : t;
    }
}

// What the two blits of compose_rect do, for an opaque picture that covers
// the rectangle and a colour-keyed or opaque text layer, all in one format.
static bool compose_directly(int x, int y, int w, int h) {
    SDL_Surface* picture = picture_as_screen();
    SDL_Surface* layer = text_surface;
    SDL_Surface* screen = screen_surface;
    if (picture == nullptr || !same_16bit_format(layer, screen) ||
        (layer->flags & SDL_SRCALPHA) != 0 || !block_inside(picture, x, y, w, h) ||
        !block_inside(layer, x, y, w, h) || !block_inside(screen, x, y, w, h))
        return false;
    if (!lock_surface(screen))
        return false;
    bool done = false;
    if (lock_surface(layer)) {
        if (lock_surface(picture)) {
            if (screen->pixels != nullptr && layer->pixels != nullptr &&
                picture->pixels != nullptr) {
                bool keyed = (layer->flags & SDL_SRCCOLORKEY) != 0;
                Uint16 key = static_cast<Uint16>(layer->format->colorkey);
                for (int r = y; r < y + h; ++r)
                    compose_row(pixel_row(screen, r) + x, pixel_row(layer, r) + x,
                                pixel_row(picture, r) + x, w, keyed, key);
                done = true;
            }
            unlock_surface(picture);
        }
        unlock_surface(layer);
    }
    unlock_surface(screen);
    return done;
}

// The one-pixel strip under the cell at a linear position.
static void cursor_strip(int pos, int* x, int* y) {
    *x = (pos % term_cols) * cell_width;
    *y = (pos / term_cols + 1) * cell_height - 1;
}

// Where an underline stands on the screen, -1 for none: drawn by draw_cursor,
// gone once a composition covers its strip.
static int underline_at = -1;

static bool underline_within(int x, int y, int w, int h) {
    if (underline_at < 0)
        return false;
    int ux, uy;
    cursor_strip(underline_at, &ux, &uy);
    return ux < x + w && x < ux + cell_width && uy < y + h && y <= uy;
}

// While pushes are held: the box around what was composed or underlined since
// the last showing.
static bool pushes_held = false;
static bool box_gathered = false;
static int box_x0, box_y0, box_x1, box_y1;

static void gather_box(int x, int y, int w, int h) {
    if (!box_gathered) {
        box_x0 = x, box_y0 = y, box_x1 = x + w, box_y1 = y + h;
        box_gathered = true;
        return;
    }
    box_x0 = x < box_x0 ? x : box_x0;
    box_y0 = y < box_y0 ? y : box_y0;
    box_x1 = x + w > box_x1 ? x + w : box_x1;
    box_y1 = y + h > box_y1 ? y + h : box_y1;
}

void compose_rect(int x, int y, int w, int h) {
    if (pushes_held) {
        if (!display_live() || w <= 0 || h <= 0)
            return;
        // The underline this composition would have covered is gone.
        if (underline_within(x, y, w, h))
            underline_at = -1;
        gather_box(x, y, w, h);
        return;
    }
    if (compose_pixels(x, y, w, h))
        display_update(screen_surface, x, y, w, h);
}

bool compose_pixels(int x, int y, int w, int h) {
    if (!display_live() || w <= 0 || h <= 0)
        return false;
    layer_settle();
    if (underline_within(x, y, w, h))
        underline_at = -1;
    if (compose_directly(x, y, w, h))
        return true;
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    // A picture that is not opaque is laid over default_bg, not over old pixels.
    if (background_surface != nullptr && surface_opaque(background_surface)) {
        fill_uncovered(r);
    } else {
        SDL_Rect all = r;
        SDL_FillRect(screen_surface, &all, static_cast<Uint16>(default_bg));
    }
    if (background_surface != nullptr) {
        SDL_Rect src = r, dst = r;
        SDL_UpperBlit(background_surface, &src, screen_surface, &dst);
    }
    SDL_Rect src = r, dst = r;
    SDL_UpperBlit(text_surface, &src, screen_surface, &dst);
    return true;
}

void draw_glyph(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                unsigned char ch, int bg, int fg, unsigned char reverse) {
    (void)screen;
    (void)background;
    if (layer == nullptr)
        return;
    int x0 = col * cell_width;
    int y0 = row * cell_height;
    if (!block_inside(layer, x0, y0, cell_width, cell_height))
        return;
    // Deferred scrolls leave only the last row as it stands.
    if (row != term_rows - 1)
        layer_settle();
    write_glyph(layer, x0, y0, font_table + ch * glyph_stride, cell_width, cell_height,
                reverse ? bg : fg, reverse ? fg : bg);
    compose_rect(x0, y0, cell_width, cell_height);
}

void erase_cell(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                int colour) {
    draw_glyph(screen, background, layer, row, col, 32, colour, 0, 0);
}

// The underline's pixels at (x, y), straight into the screen.
static void paint_underline(int x, int y) {
    if (lock_surface(screen_surface)) {
        Uint16* out = pixel_row(screen_surface, y) + x;
        for (int i = 0; i < cell_width; ++i)
            out[i] = static_cast<Uint16>(cursor_color);
        unlock_surface(screen_surface);
    }
}

void set_cursor_visible(bool visible) {
    cursor_visible = visible;
}

void draw_cursor() {
    if (cursor_drawn_at == cursor_pos)
        return;
    erase_cursor();
    if (!display_live() || !cursor_visible)
        return;
    int x, y;
    cursor_strip(cursor_pos, &x, &y);
    if (!block_inside(screen_surface, x, y, cell_width, 1))
        return;
    paint_underline(x, y);
    underline_at = cursor_pos;
    if (pushes_held)
        gather_box(x, y, cell_width, 1);
    else
        display_update(screen_surface, x, y, cell_width, 1);
    cursor_drawn_at = cursor_pos;
}

void erase_cursor() {
    if (cursor_drawn_at < 0)
        return;
    int x, y;
    cursor_strip(cursor_drawn_at, &x, &y);
    compose_rect(x, y, cell_width, 1);
    cursor_drawn_at = -1;
}

void terminal_hold_pushes(bool held) {
    if (pushes_held && !held)
        terminal_show_held();
    pushes_held = held;
    layer_scroll_defer(held);
    // Only the cursor's cell can hold an underline.
    if (underline_at != cursor_drawn_at)
        underline_at = -1;
}

bool terminal_pushes_waiting() {
    return pushes_held && box_gathered;
}

void terminal_show_held() {
    if (!box_gathered)
        return;
    box_gathered = false;
    int x = box_x0, y = box_y0, w = box_x1 - box_x0, h = box_y1 - box_y0;
    // The composition covers the underline; it is drawn again over it.
    int underline = underline_at;
    if (!compose_pixels(x, y, w, h))
        return;
    if (underline >= 0 && underline_at < 0 && display_live()) {
        int ux, uy;
        cursor_strip(underline, &ux, &uy);
        paint_underline(ux, uy);
        underline_at = underline;
    }
    display_update(screen_surface, x, y, w, h);
}
