#include "terminal.h"

#include <algorithm>
#include <vector>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <SDL_image.h>

SDL_Surface* screen_surface = nullptr;
SDL_Surface* background_surface = nullptr;
SDL_Surface* text_surface = nullptr;

int cell_width = 6;
int cell_height = 10;
const unsigned char* font_table = font_6x10;
int text_height = 210;
int term_cols = 320 / 6;
int term_rows = 210 / 10;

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

#include "terminal_fonts.inc"

void set_geometry(int term_size, bool with_keyboard) {
    text_height = with_keyboard ? 210 : 240;
    if (term_size == 2) {
        cell_width = 4;
        cell_height = 6;
        font_table = font_4x6;
    } else {
        cell_width = 6;
        cell_height = 10;
        font_table = font_6x10;
    }
    term_cols = 320 / cell_width;
    term_rows = text_height / cell_height;
}

bool sdl_active = false;

static void forget_picture_copy();

bool display_live() {
    return screen_surface != nullptr && text_surface != nullptr;
}

// While held: the box around the screen's pushes gathered since display_hold.
static bool pushes_held = false;
static bool held_any = false;
static int held_x0, held_y0, held_x1, held_y1;

// A partial update pushed that SDL may not have shown yet.
static bool update_unshown = false;

void display_shutdown() {
    forget_picture_copy();
    update_unshown = false;
    pushes_held = held_any = false;
    SDL_Quit();
    sdl_active = false;
    screen_surface = nullptr;
    text_surface = nullptr;
    background_surface = nullptr;
}

void(SDLCALL* display_push)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32) = SDL_UpdateRect;

// SDL 1.2 over SDL 2 (versions 1.2.50 on) shows a partial update only at a
// later update or event poll; the whole screen it shows at once.
static bool partial_updates_deferred() {
    static const bool deferred = [] {
        const SDL_version* v = SDL_Linked_Version();
        return v->major == 1 && v->minor == 2 && v->patch >= 50;
    }();
    return deferred;
}

void display_hold() {
    pushes_held = true;
}

void display_release() {
    if (!pushes_held)
        return;
    pushes_held = false;
    if (!held_any)
        return;
    held_any = false;
    // Held back by SDL, a partial push would want a whole one after it to be seen.
    if (partial_updates_deferred())
        display_update(screen_surface, 0, 0, 0, 0);
    else
        display_update(screen_surface, held_x0, held_y0, held_x1 - held_x0, held_y1 - held_y0);
}

void display_update(SDL_Surface* surface, int x, int y, int w, int h) {
    if (surface == nullptr)
        return;
    bool whole = x == 0 && y == 0 && (w == 0 || w == surface->w) && (h == 0 || h == surface->h);
    if (pushes_held && surface == screen_surface) {
        int x1 = whole ? surface->w : x + w, y1 = whole ? surface->h : y + h;
        if (whole)
            x = y = 0;
        if (!held_any) {
            held_x0 = x, held_y0 = y, held_x1 = x1, held_y1 = y1;
            held_any = true;
        } else {
            held_x0 = std::min(held_x0, x), held_y0 = std::min(held_y0, y);
            held_x1 = std::max(held_x1, x1), held_y1 = std::max(held_y1, y1);
        }
        return;
    }
    if (surface == screen_surface)
        update_unshown = !whole && partial_updates_deferred();
    display_push(surface, x, y, static_cast<Uint32>(w), static_cast<Uint32>(h));
}

bool display_update_unshown() {
    return update_unshown && display_live();
}

void display_show() {
    if (display_update_unshown())
        display_update(screen_surface, 0, 0, 0, 0);
}

static bool needs_lock(SDL_Surface* surface) {
    return surface->offset != 0 || (surface->flags & 0x4005) != 0;
}

bool lock_surface(SDL_Surface* surface) {
    if (surface == nullptr)
        return false;
    if (needs_lock(surface) && SDL_LockSurface(surface) < 0) {
        fprintf(stderr, "Unable to lock_surface\n");
        return false;
    }
    return true;
}

void unlock_surface(SDL_Surface* surface) {
    if (surface != nullptr && needs_lock(surface))
        SDL_UnlockSurface(surface);
}

// Whether the w x h block at (x, y) lies wholly inside the surface.
static bool inside(SDL_Surface* s, long long x, long long y, long long w, long long h) {
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= s->w && y + h <= s->h &&
           (x + w) * 2 <= s->pitch;
}

static inline Uint16* pixel_row(SDL_Surface* s, int y) {
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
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

static bool opaque(const SDL_Surface* s) {
    return (s->flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY)) == 0;
}

static bool same_16bit_format(const SDL_Surface* a, const SDL_Surface* b) {
    const SDL_PixelFormat* f = a->format;
    const SDL_PixelFormat* g = b->format;
    return f->BitsPerPixel == 16 && g->BitsPerPixel == 16 && f->Rmask == g->Rmask &&
           f->Gmask == g->Gmask && f->Bmask == g->Bmask && f->Amask == 0 && g->Amask == 0;
}

// An opaque picture of another format converted to the screen's once, as a
// blit onto the screen converts it, and the picture it was made from.
static SDL_Surface* picture_copy = nullptr;
static SDL_Surface* picture_copied_from = nullptr;

static void forget_picture_copy() {
    if (picture_copy != nullptr)
        SDL_FreeSurface(picture_copy);
    picture_copy = nullptr;
    picture_copied_from = nullptr;
}

static void copy_picture() {
    forget_picture_copy();
    SDL_Surface* picture = background_surface;
    if (picture == nullptr || screen_surface == nullptr || !opaque(picture) ||
        same_16bit_format(picture, screen_surface))
        return;
    picture_copy = SDL_ConvertSurface(picture, screen_surface->format, SDL_SWSURFACE);
    if (picture_copy != nullptr)
        picture_copied_from = picture;
}

// The opaque picture in the screen's format, or null.
static SDL_Surface* picture_as_screen() {
    SDL_Surface* picture = background_surface;
    if (picture == nullptr || !opaque(picture))
        return nullptr;
    if (same_16bit_format(picture, screen_surface))
        return picture;
    if (picture == picture_copied_from && same_16bit_format(picture_copy, screen_surface))
        return picture_copy;
    return nullptr;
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
        (layer->flags & SDL_SRCALPHA) != 0 || !inside(picture, x, y, w, h) ||
        !inside(layer, x, y, w, h) || !inside(screen, x, y, w, h))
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

void compose_rect(int x, int y, int w, int h) {
    if (compose_pixels(x, y, w, h))
        display_update(screen_surface, x, y, w, h);
}

bool compose_pixels(int x, int y, int w, int h) {
    if (!display_live() || w <= 0 || h <= 0)
        return false;
    if (compose_directly(x, y, w, h))
        return true;
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                  static_cast<Uint16>(h)};
    // A picture that is not opaque is laid over default_bg, not over old pixels.
    if (background_surface != nullptr && opaque(background_surface)) {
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

// The rows of a glyph of a font's width, four pixels at a time: each nibble of
// a row picks a mask of whole pixels.
template <int Width>
static void glyph_rows(Uint8* __restrict first_row, int pitch,
                       const unsigned char* __restrict glyph, int height, Uint16 on, Uint16 off) {
    static_assert(Width > 0 && Width <= 8, "one byte a row");
    static const struct Masks {
        Uint16 lanes[16][4];
        Masks() {
            for (int n = 0; n < 16; ++n)
                for (int i = 0; i < 4; ++i)
                    lanes[n][i] = (n & (8 >> i)) ? 0xFFFF : 0;
        }
    } masks;
    const Uint16 off_lanes[4] = {off, off, off, off};
    const Uint16 flip = static_cast<Uint16>(on ^ off);
    const Uint16 flip_lanes[4] = {flip, flip, flip, flip};
    uint64_t off4, flip4;
    memcpy(&off4, off_lanes, 8);
    memcpy(&flip4, flip_lanes, 8);
    Uint8* out = first_row;
    for (int r = 0; r < height; ++r, out += pitch) {
        unsigned bits = glyph[r];
        for (int i = 0; i < Width; i += 4) {
            uint64_t mask;
            memcpy(&mask, masks.lanes[(bits >> (4 - i)) & 0xF], 8);
            uint64_t four = off4 ^ (flip4 & mask);
            memcpy(out + i * 2, &four, (Width - i < 4 ? Width - i : 4) * 2);
        }
    }
}

// The tallest glyph written a run at a time; taller ones are written one by one.
static const int max_glyph_height = 16;

#if defined(__SSE2__) || defined(__ARM_NEON)
// Eight pixels at a time, where the processor has the lanes for it.
typedef Uint16 PixelLanes __attribute__((vector_size(16)));

// For each byte of a glyph's row, the lanes of its set bits.
static const struct ByteLanes {
    PixelLanes of[256];
    ByteLanes() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                of[b][i] = (b & (0x80 >> i)) ? 0xFFFF : 0;
    }
} byte_lanes;

// The rows of one glyph, each written Bytes wide.
template <size_t Bytes>
static inline void glyph_lanes(Uint8* out, int pitch, const GlyphPaint& g, int height) {
    const PixelLanes off = PixelLanes{} + g.off;
    const PixelLanes flip = PixelLanes{} + static_cast<Uint16>(g.on ^ g.off);
    // The rows copied first: the pixels written may be any memory, the copy not.
    unsigned char bits[max_glyph_height];
    int last = height - 1;
    memcpy(bits, g.rows, static_cast<size_t>(last + 1));
    if (g.underline)
        bits[last] = 0xFF;
    for (int r = 0; r <= last; ++r, out += pitch) {
        PixelLanes pixels = off ^ (flip & byte_lanes.of[bits[r]]);
        memcpy(out, &pixels, Bytes);
    }
}

// Each glyph's rows are written eight pixels wide, past its own cell into the
// next one of the run, which is written after it; the last one's exactly.
template <int Width>
static void glyph_run(Uint8* first_row, int pitch, const GlyphPaint* glyphs, int count,
                      int height) {
    static_assert(Width > 0 && Width <= 8, "one byte a row");
    for (int k = 0; k + 1 < count; ++k, first_row += Width * 2)
        glyph_lanes<sizeof(PixelLanes)>(first_row, pitch, glyphs[k], height);
    glyph_lanes<Width * 2>(first_row, pitch, glyphs[count - 1], height);
}
#else
template <int Width>
static void glyph_run(Uint8* first_row, int pitch, const GlyphPaint* glyphs, int count,
                      int height) {
    static const unsigned char full_row = 0xFF;
    for (int k = 0; k < count; ++k, first_row += Width * 2) {
        const GlyphPaint& g = glyphs[k];
        glyph_rows<Width>(first_row, pitch, g.rows, height - (g.underline ? 1 : 0), g.on, g.off);
        if (g.underline)
            glyph_rows<Width>(first_row + (height - 1) * pitch, pitch, &full_row, 1, g.on, g.off);
    }
}
#endif

bool write_glyphs(SDL_Surface* surface, long long x, long long y, const GlyphPaint* glyphs,
                  int count, int width, int height) {
    if (surface == nullptr || count <= 0 || height <= 0 ||
        !inside(surface, x, y, width * static_cast<long long>(count), height) ||
        !lock_surface(surface))
        return false;
    if (surface->pixels == nullptr) {
        unlock_surface(surface);
        return false;
    }
    if ((width == 6 || width == 4) && height <= max_glyph_height) {
        Uint8* first_row = reinterpret_cast<Uint8*>(pixel_row(surface, static_cast<int>(y)) + x);
        if (width == 6)
            glyph_run<6>(first_row, surface->pitch, glyphs, count, height);
        else
            glyph_run<4>(first_row, surface->pitch, glyphs, count, height);
        unlock_surface(surface);
        return true;
    }
    unlock_surface(surface);
    // Other sizes, a glyph at a time.
    std::vector<unsigned char> lined;
    for (int k = 0; k < count; ++k) {
        lined.assign(glyphs[k].rows, glyphs[k].rows + height);
        if (glyphs[k].underline)
            lined.back() = 0xFF;
        write_glyph(surface, x + k * width, y, lined.data(), width, height, glyphs[k].on,
                    glyphs[k].off);
    }
    return true;
}

bool write_glyph(SDL_Surface* surface, long long x, long long y, const unsigned char* glyph,
                 int width, int height, int on, int off) {
    if (surface == nullptr || !inside(surface, x, y, width, height) || !lock_surface(surface))
        return false;
    // A surface that needs locking may have its pixel memory only while locked.
    if (surface->pixels == nullptr) {
        unlock_surface(surface);
        return false;
    }
    Uint16 on16 = static_cast<Uint16>(on), off16 = static_cast<Uint16>(off);
    int top = static_cast<int>(y);
    Uint8* first_row = reinterpret_cast<Uint8*>(pixel_row(surface, top) + x);
    if (width == 6)
        glyph_rows<6>(first_row, surface->pitch, glyph, height, on16, off16);
    else if (width == 4)
        glyph_rows<4>(first_row, surface->pitch, glyph, height, on16, off16);
    else
        for (int r = 0; r < height; ++r) {
            Uint16* out = pixel_row(surface, top + r) + x;
            unsigned bits = glyph[r];
            for (int i = 0; i < width; ++i) {
                out[i] = (bits & 0x80) ? on16 : off16;
                bits <<= 1;
            }
        }
    unlock_surface(surface);
    return true;
}

static unsigned long long big_endian(const unsigned char* p, int bytes) {
    unsigned long long v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

static unsigned long long little_endian(const unsigned char* p, int bytes) {
    unsigned long long v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The size a JPEG file declares in its first frame header, from after its SOI.
static bool jpeg_size(FILE* file, long long* w, long long* h) {
    unsigned char m[9];
    for (int markers = 0; markers < 1000; ++markers) {
        if (fread(m, 1, 4, file) != 4 || m[0] != 0xFF)
            return false;
        long length = static_cast<long>(big_endian(m + 2, 2));
        bool frame = m[1] >= 0xC0 && m[1] <= 0xCF && m[1] != 0xC4 && m[1] != 0xC8 && m[1] != 0xCC;
        if (frame) {
            if (fread(m + 4, 1, 5, file) != 5)
                return false;
            *h = static_cast<long long>(big_endian(m + 5, 2));
            *w = static_cast<long long>(big_endian(m + 7, 2));
            return true;
        }
        if (length < 2 || fseek(file, length - 2, SEEK_CUR) != 0)
            return false;
    }
    return false;
}

// The width and height a PNG, GIF, BMP or JPEG file declares; false for
// other files, which are left to the loader.
bool picture_size(const char* path, long long* w, long long* h) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned char head[26] = {};
    size_t got = fread(head, 1, sizeof head, file);
    bool known = true;
    if (got >= 24 && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        memcmp(head + 12, "IHDR", 4) == 0) {
        *w = static_cast<long long>(big_endian(head + 16, 4));
        *h = static_cast<long long>(big_endian(head + 20, 4));
    } else if (got >= 10 && memcmp(head, "GIF8", 4) == 0) {
        *w = static_cast<long long>(little_endian(head + 6, 2));
        *h = static_cast<long long>(little_endian(head + 8, 2));
    } else if (got >= 26 && memcmp(head, "BM", 2) == 0) {
        // BMP sizes are signed: a negative height means rows from the top.
        *w = static_cast<int32_t>(little_endian(head + 18, 4));
        *h = static_cast<int32_t>(little_endian(head + 22, 4));
        *w = *w < 0 ? -*w : *w;
        *h = *h < 0 ? -*h : *h;
    } else if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        known = fseek(file, 2, SEEK_SET) == 0 && jpeg_size(file, w, h);
    } else {
        known = false;
    }
    fclose(file);
    return known;
}

void load_background(const char* path) {
    long long w = 0, h = 0;
    if (path != nullptr && picture_size(path, &w, &h) &&
        (w > picture_side_limit || h > picture_side_limit)) {
        // Only 320x240 of it would show, and decoded it would take w * h * 4 bytes.
        printf("Background picture %s is %lldx%lld pixels, more than %dx%d: not loaded.\n", path, w,
               h, picture_side_limit, picture_side_limit);
        path = nullptr;
    }
    if (path != nullptr) {
        SDL_Surface* picture = IMG_Load(path);
        if (picture != nullptr) {
            if (background_surface != nullptr)
                SDL_FreeSurface(background_surface);
            background_surface = picture;
        }
    }
    copy_picture();
    show_background();
}

void show_background() {
    // Where the picture does not reach, or shows through, the background colour.
    if (screen_surface != nullptr)
        SDL_FillRect(screen_surface, nullptr, static_cast<Uint16>(default_bg));
    if (background_surface != nullptr && screen_surface != nullptr)
        SDL_UpperBlit(background_surface, nullptr, screen_surface, nullptr);
    display_update(screen_surface, 0, 0, 0, 0);
}

void draw_glyph(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                unsigned char ch, int bg, int fg, unsigned char reverse) {
    (void)screen;
    (void)background;
    if (layer == nullptr)
        return;
    int x0 = col * cell_width;
    int y0 = row * cell_height;
    if (!inside(layer, x0, y0, cell_width, cell_height))
        return;
    write_glyph(layer, x0, y0, font_table + ch * cell_height, cell_width, cell_height,
                reverse ? bg : fg, reverse ? fg : bg);
    compose_rect(x0, y0, cell_width, cell_height);
}

void erase_cell(SDL_Surface* screen, SDL_Surface* background, SDL_Surface* layer, int row, int col,
                int colour) {
    draw_glyph(screen, background, layer, row, col, 32, colour, 0, 0);
}

// The one-pixel strip under the cell at a linear position.
static void cursor_strip(int pos, int* x, int* y) {
    *x = (pos % term_cols) * cell_width;
    *y = (pos / term_cols + 1) * cell_height - 1;
}

void draw_cursor() {
    if (cursor_drawn_at == cursor_pos)
        return;
    erase_cursor();
    if (!display_live() || !cursor_visible)
        return;
    int x, y;
    cursor_strip(cursor_pos, &x, &y);
    if (!inside(screen_surface, x, y, cell_width, 1))
        return;
    if (lock_surface(screen_surface)) {
        Uint16* out = pixel_row(screen_surface, y) + x;
        for (int i = 0; i < cell_width; ++i)
            out[i] = static_cast<Uint16>(cursor_color);
        unlock_surface(screen_surface);
    }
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
