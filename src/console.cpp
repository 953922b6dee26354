#include "console.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <vterm.h>

#include "app.h"
#include "config.h"
#include "escape.h"
#include "input.h"
#include "keymap.h"
#include "pty.h"
#include "terminal.h"

const int replacement_glyph = 0;

namespace {

struct Cell {
    uint16_t fg;
    uint16_t bg;
    uint8_t glyph;
    uint8_t underline; // 0, 1, or unknown when the pixels are not what the cell says
    bool operator==(const Cell& o) const {
        return fg == o.fg && bg == o.bg && glyph == o.glyph && underline == o.underline;
    }
    bool operator!=(const Cell& o) const { return !(*this == o); }
};

const uint8_t unknown = 2;

VTerm* vt = nullptr;
VTermScreen* vscreen = nullptr;
VTermState* vstate = nullptr;
int rows = 0;
int cols = 0;

// What the text layer holds, and the cells to look at again.
std::vector<Cell> shown;
std::vector<uint8_t> dirty;
std::vector<uint8_t> row_dirty;

// The pixels of the text layer changed since the last composition.
int area_x0, area_y0, area_x1, area_y1;
bool area_set = false;

bool program_cursor = true;

int palette[16];

// Lines that scrolled off the top, oldest first from history_start.
std::vector<Cell> history;
int history_capacity = 0;
int history_start = 0;
int history_count = 0;
int view_offset = 0;

// --------------------------------------------------------------- colours

int rgb565(int r, int g, int b) {
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

// The bright form: each channel a third of the way on towards full.
int brighter(int colour) {
    int r = (colour >> 11) & 0x1F, g = (colour >> 5) & 0x3F, b = colour & 0x1F;
    r += (0x1F - r) / 3;
    g += (0x3F - g) / 3;
    b += (0x1F - b) / 3;
    return (r << 11) | (g << 5) | b;
}

void reset_palette() {
    for (int i = 0; i < 8; ++i) {
        palette[i] = sgr_palette[i] & 0xFFFF;
        palette[i + 8] = brighter(palette[i]);
    }
}

int colour_of(const VTermColor& c, bool foreground, bool bold) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c))
        return (bold ? brighter(default_fg & 0xFFFF) : default_fg) & 0xFFFF;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c))
        return default_bg & 0xFFFF;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        int index = c.indexed.idx;
        if (foreground && bold && index < 8)
            index += 8;
        return console_colour(index);
    }
    return rgb565(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// ------------------------------------------------------------ characters

// Unicode forms of the special-graphics characters 0x60-0x7E, glyphs 1-31.
const uint32_t special_graphics[31] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};

// Other forms of the same symbols: the slanted comparisons the library gives
// for special graphics y and z, and heavy, double and rounded lines.
struct LineForm {
    uint32_t code_point;
    uint8_t glyph;
};
const LineForm line_forms[] = {{0x2A7D, 26}, {0x2A7E, 27}, {0x2501, 18}, {0x2550, 18}, {0x2503, 25},
                               {0x2551, 25}, {0x250F, 13}, {0x2554, 13}, {0x256D, 13}, {0x2513, 12},
                               {0x2557, 12}, {0x256E, 12}, {0x2517, 14}, {0x255A, 14}, {0x2570, 14},
                               {0x251B, 11}, {0x255D, 11}, {0x256F, 11}, {0x2523, 21}, {0x2560, 21},
                               {0x252B, 22}, {0x2563, 22}, {0x253B, 23}, {0x2569, 23}, {0x2533, 24},
                               {0x2566, 24}, {0x254B, 15}, {0x256C, 15}};

Cell convert(const VTermScreenCell& c) {
    bool bold = c.attrs.bold != 0;
    int fg = colour_of(c.fg, true, bold);
    int bg = colour_of(c.bg, false, false);
    // The library folds a reversed screen into each cell's reverse attribute.
    if (c.attrs.reverse != 0)
        std::swap(fg, bg);
    uint32_t cp = c.chars[0];
    int glyph = (cp == 0 || cp == 0xFFFFFFFFu) ? 32 : console_glyph(cp);
    return Cell{static_cast<uint16_t>(fg), static_cast<uint16_t>(bg), static_cast<uint8_t>(glyph),
                static_cast<uint8_t>(c.attrs.underline != 0)};
}

// ---------------------------------------------------------- the text layer

void extend_area(int x0, int y0, int x1, int y1) {
    if (!area_set) {
        area_x0 = x0, area_y0 = y0, area_x1 = x1, area_y1 = y1;
        area_set = true;
        return;
    }
    area_x0 = std::min(area_x0, x0);
    area_y0 = std::min(area_y0, y0);
    area_x1 = std::max(area_x1, x1);
    area_y1 = std::max(area_y1, y1);
}

void compose_area() {
    if (area_set)
        compose_rect(area_x0, area_y0, area_x1 - area_x0, area_y1 - area_y0);
    area_set = false;
}

void paint(int row, int col, const Cell& cell) {
    const unsigned char* glyph = font_table + cell.glyph * cell_height;
    unsigned char lined[16];
    if (cell.underline) {
        memcpy(lined, glyph, static_cast<size_t>(cell_height));
        lined[cell_height - 1] = 0xFF;
        glyph = lined;
    }
    int x = col * cell_width, y = row * cell_height;
    if (write_glyph(text_surface, x, y, glyph, cell_width, cell_height, cell.fg, cell.bg))
        extend_area(x, y, x + cell_width, y + cell_height);
}

void mark(int start_row, int end_row, int start_col, int end_col) {
    start_row = std::max(start_row, 0), end_row = std::min(end_row, rows);
    start_col = std::max(start_col, 0), end_col = std::min(end_col, cols);
    for (int r = start_row; r < end_row; ++r) {
        if (start_col >= end_col)
            break;
        row_dirty[r] = 1;
        memset(&dirty[static_cast<size_t>(r) * cols + start_col], 1,
               static_cast<size_t>(end_col - start_col));
    }
}

void mark_all() {
    mark(0, rows, 0, cols);
}

// The pixels under a block are not known: its cells are drawn again.
void forget(VTermRect r) {
    for (int row = r.start_row; row < r.end_row; ++row)
        for (int col = r.start_col; col < r.end_col; ++col)
            shown[static_cast<size_t>(row) * cols + col].underline = unknown;
    mark(r.start_row, r.end_row, r.start_col, r.end_col);
}

// Moves a block of cells, pixels and bookkeeping alike, as the library scrolls.
void move_block(VTermRect dest, VTermRect src) {
    int height = src.end_row - src.start_row;
    int width = src.end_col - src.start_col;
    if (height <= 0 || width <= 0)
        return;
    bool upward = dest.start_row <= src.start_row;
    for (int i = 0; i < height; ++i) {
        int k = upward ? i : height - 1 - i;
        size_t from = static_cast<size_t>(src.start_row + k) * cols + src.start_col;
        size_t to = static_cast<size_t>(dest.start_row + k) * cols + dest.start_col;
        memmove(&shown[to], &shown[from], width * sizeof(Cell));
        memmove(&dirty[to], &dirty[from], static_cast<size_t>(width));
        row_dirty[dest.start_row + k] = 1;
    }
    if (text_surface == nullptr || !lock_surface(text_surface)) {
        forget(dest);
        return;
    }
    if (text_surface->pixels == nullptr) {
        forget(dest);
    } else {
        Uint8* pixels = static_cast<Uint8*>(text_surface->pixels);
        size_t span = static_cast<size_t>(width) * cell_width * 2;
        int lines = height * cell_height;
        for (int i = 0; i < lines; ++i) {
            int k = upward ? i : lines - 1 - i;
            Uint8* from = pixels + (src.start_row * cell_height + k) * text_surface->pitch +
                          src.start_col * cell_width * 2;
            Uint8* to = pixels + (dest.start_row * cell_height + k) * text_surface->pitch +
                        dest.start_col * cell_width * 2;
            memmove(to, from, span);
        }
        extend_area(dest.start_col * cell_width, dest.start_row * cell_height,
                    dest.end_col * cell_width, dest.end_row * cell_height);
    }
    unlock_surface(text_surface);
}

// ------------------------------------------------------------ scrollback

const Cell* history_line(int i) {
    int slot = (history_start + i) % history_capacity;
    return &history[static_cast<size_t>(slot) * cols];
}

void keep_line(int width, const VTermScreenCell* cells) {
    if (history_capacity == 0)
        return;
    if (history.empty())
        history.resize(static_cast<size_t>(history_capacity) * cols);
    int slot;
    if (history_count < history_capacity) {
        slot = (history_start + history_count) % history_capacity;
        ++history_count;
    } else {
        slot = history_start;
        history_start = (history_start + 1) % history_capacity;
    }
    Cell* line = &history[static_cast<size_t>(slot) * cols];
    VTermScreenCell blank;
    memset(&blank, 0, sizeof blank);
    blank.fg.type = VTERM_COLOR_DEFAULT_FG;
    blank.bg.type = VTERM_COLOR_DEFAULT_BG;
    for (int c = 0; c < cols; ++c)
        line[c] = convert(c < width ? cells[c] : blank);
}

// What the view shows at a cell: the held lines while paged back, else the screen.
Cell view_cell(int row, int col) {
    int line = history_count - view_offset + row;
    if (view_offset > 0 && line < history_count)
        return history_line(line)[col];
    VTermScreenCell cell;
    VTermPos pos = {row - view_offset, col};
    if (!vterm_screen_get_cell(vscreen, pos, &cell))
        return Cell{static_cast<uint16_t>(default_fg), static_cast<uint16_t>(default_bg), 32, 0};
    return convert(cell);
}

// ------------------------------------------------------------- drawing

void place_cursor() {
    VTermPos pos;
    vterm_state_get_cursorpos(vstate, &pos);
    int row = std::min(std::max(pos.row, 0), rows - 1);
    int col = std::min(std::max(pos.col, 0), cols - 1);
    cursor_pos = row * term_cols + col;
    cursor_visible = program_cursor && view_offset == 0;
    if (cursor_visible)
        draw_cursor();
    else
        erase_cursor();
}

void refresh() {
    vterm_screen_flush_damage(vscreen);
    for (int r = 0; r < rows; ++r) {
        if (!row_dirty[r])
            continue;
        row_dirty[r] = 0;
        uint8_t* flags = &dirty[static_cast<size_t>(r) * cols];
        for (int c = 0; c < cols; ++c) {
            if (!flags[c])
                continue;
            flags[c] = 0;
            Cell cell = view_cell(r, c);
            Cell& old = shown[static_cast<size_t>(r) * cols + c];
            if (cell != old) {
                paint(r, c, cell);
                old = cell;
            }
        }
    }
    compose_area();
}

void go_live() {
    if (view_offset == 0)
        return;
    view_offset = 0;
    mark_all();
    refresh();
    place_cursor();
}

// ------------------------------------------------------ library callbacks

int on_damage(VTermRect rect, void*) {
    mark(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
    return 1;
}

int on_moverect(VTermRect dest, VTermRect src, void*) {
    move_block(dest, src);
    return 1;
}

int on_settermprop(VTermProp prop, VTermValue* value, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        program_cursor = value->boolean != 0;
    } else if (prop == VTERM_PROP_REVERSE) {
        mark_all();
    }
    return 1;
}

int on_pushline(int width, const VTermScreenCell* cells, void*) {
    keep_line(width, cells);
    return 1;
}

void on_output(const char* bytes, size_t length, void*) {
    pending_output.append(bytes, length);
}

const VTermScreenCallbacks screen_callbacks = {on_damage, on_moverect, nullptr,     on_settermprop,
                                               nullptr,   nullptr,     on_pushline, nullptr};

// ------------------------------------------- forms the library does not know

// Held back until they are known to be a palette change (ESC ] P nrrggbb),
// a palette reset (ESC ] R), a cursor shape (ESC [ ? n c) or an identification
// request (ESC [ c, ESC [ 0 c, ESC Z), which are answered as the console does.
// A control character inside one is carried out, as the console does.
// Any other control sequence goes on to the library, with its numbers cut to four
// digits: the library counts some of them out one by one (tabs, say).
enum FilterState { Ground, Esc, Osc, OscPalette, Csi, CsiPrivate, CsiPass, CsiDrop };
int filter_state = Ground;
std::string held;
std::string passed;
long csi_number = -1; // the number being read, -1 between numbers
const long csi_number_limit = 9999;
const size_t held_limit = 32;
const size_t csi_length_limit = 128;
// The library keeps sixteen parameters and fails past them.
const int csi_parameter_limit = 16;
int csi_separators = 0;
bool csi_skipping = false;
const char identity[] = "\033[?6c";

void pass_on() {
    if (!passed.empty())
        vterm_input_write(vt, passed.data(), passed.size());
    passed.clear();
}

// The sequence is ours: whatever the library was in the middle of ends, as ESC would end it.
void take_held() {
    held.clear();
    filter_state = Ground;
    passed += '\030';
    pass_on();
}

int hex_value(unsigned char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

void set_palette_entry() {
    // held is ESC ] P n r r g g b b
    int v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = hex_value(static_cast<unsigned char>(held[3 + i]));
    palette[v[0]] = rgb565(v[1] * 16 + v[2], v[3] * 16 + v[4], v[5] * 16 + v[6]);
    mark_all();
}

// One byte through the filter; false when it does not continue a held form.
bool filter_byte(unsigned char ch) {
    switch (filter_state) {
    case Ground:
        if (ch != 0x1B)
            return false;
        held.assign(1, '\033');
        filter_state = Esc;
        return true;
    case Esc:
        // The library opens a control sequence at ESC [ even after intermediate bytes.
        if (ch >= 0x20 && ch <= 0x2F && held.size() < held_limit) {
            held += static_cast<char>(ch);
            return true;
        }
        if (ch == '[' && held.size() > 1) {
            held += '[';
            filter_state = CsiPass;
            return true;
        }
        if (held.size() > 1)
            return false;
        if (ch == ']' || ch == '[') {
            held += static_cast<char>(ch);
            filter_state = ch == ']' ? Osc : Csi;
            return true;
        }
        if (ch == 'Z') {
            take_held();
            pending_output += identity;
            return true;
        }
        return false;
    case Osc:
        if (ch == 'P') {
            held += 'P';
            filter_state = OscPalette;
            return true;
        }
        if (ch == 'R') {
            take_held();
            reset_palette();
            mark_all();
            return true;
        }
        // Digits open an operating system command, which the library reads to its end;
        // any other character ends the sequence and is dropped, as on the console.
        if ((ch >= '0' && ch <= '9') || ch == 0x1B)
            return false;
        take_held();
        return true;
    case OscPalette:
        if (ch == 0x1B)
            return false;
        if (hex_value(ch) < 0) {
            take_held();
            return true;
        }
        held += static_cast<char>(ch);
        if (held.size() == 10) {
            set_palette_entry();
            take_held();
        }
        return true;
    case Csi:
        if (ch == '?' && held.size() == 2) {
            held += '?';
            filter_state = CsiPrivate;
            return true;
        }
        if (ch == '0' && held.size() == 2) {
            held += '0';
            return true;
        }
        if (ch == 'c') {
            take_held();
            pending_output += identity;
            return true;
        }
        return false;
    case CsiPrivate:
        if ((ch >= '0' && ch <= '9') || ch == ';') {
            if (held.size() >= held_limit)
                return false;
            held += static_cast<char>(ch);
            return true;
        }
        if (ch == 'c') {
            take_held();
            return true;
        }
        return false;
    }
    return false;
}

void flush_number() {
    if (csi_number >= 0)
        held += std::to_string(csi_number);
    csi_number = -1;
}

void filter_ascii(unsigned char ch);

// ESC [ n b: no leader, no intermediate byte after the [.
bool is_repeat(const std::string& sequence) {
    if (sequence.back() != 'b')
        return false;
    for (size_t i = sequence.find('[') + 1; i + 1 < sequence.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(sequence[i]);
        if (c < 0x30 || c > 0x3B)
            return false;
    }
    return true;
}

// Held whole until its final byte. Repeat (CSI n b), which the console does not
// know and the library loops on when nothing precedes it, is dropped, and so is
// a sequence too long for anything the console understands.
void csi_pass(unsigned char ch) {
    bool separator = ch == ';' || ch == ':';
    if (separator && ++csi_separators >= csi_parameter_limit)
        csi_skipping = true; // the console too ignores parameters past its sixteenth
    if ((ch >= '0' && ch <= '9') || separator) {
        if (csi_skipping || filter_state == CsiDrop)
            return;
    }
    if (ch >= '0' && ch <= '9') {
        csi_number =
            std::min((csi_number < 0 ? 0 : csi_number * 10) + (ch - '0'), csi_number_limit);
        return;
    }
    flush_number();
    if (ch == 0x1B || ch == 0x18 || ch == 0x1A || ch >= 0x80) {
        // The sequence is abandoned, as the library would abandon it.
        held.clear();
        filter_state = Ground;
        csi_separators = 0;
        csi_skipping = false;
        filter_ascii(ch);
        return;
    }
    if (ch < 0x20) {
        passed += static_cast<char>(ch); // carried out in the middle, as the library does
        return;
    }
    if (ch == 0x7F || filter_state == CsiDrop) {
        if (ch >= 0x40 && ch <= 0x7E) {
            filter_state = Ground;
            csi_separators = 0;
            csi_skipping = false;
        }
        return;
    }
    held += static_cast<char>(ch);
    if (ch >= 0x40 && ch <= 0x7E) {
        if (!is_repeat(held))
            passed += held;
        held.clear();
        filter_state = Ground;
        csi_separators = 0;
        csi_skipping = false;
    } else if (held.size() > csi_length_limit) {
        held.clear();
        filter_state = CsiDrop;
    }
}

void filter_ascii(unsigned char ch) {
    if (filter_state == Ground && ch != 0x1B) {
        passed += static_cast<char>(ch);
        return;
    }
    if (filter_state == CsiPass || filter_state == CsiDrop) {
        csi_pass(ch);
        return;
    }
    // Inside a sequence a control character is carried out and the sequence goes
    // on, as on the console and in the library; a cancel ends it.
    if (ch == 0x18 || ch == 0x1A) {
        held.clear();
        filter_state = Ground;
        passed += static_cast<char>(ch);
        return;
    }
    if (ch < 0x20 && ch != 0x1B) {
        passed += static_cast<char>(ch);
        return;
    }
    // After ESC the library passes over DEL and bytes above 0x7F, still waiting.
    if (filter_state == Esc && ch >= 0x7F)
        return;
    if (filter_byte(ch))
        return;
    // Not ours after all: the held bytes go on, and this one is looked at afresh.
    if (filter_state == Csi || filter_state == CsiPrivate) {
        std::string sequence;
        sequence.swap(held);
        filter_state = CsiPass;
        held.assign(sequence, 0, 2);
        for (size_t i = 2; i < sequence.size(); ++i)
            csi_pass(static_cast<unsigned char>(sequence[i]));
        csi_pass(ch);
        return;
    }
    passed += held;
    held.clear();
    filter_state = Ground;
    if (!filter_byte(ch))
        passed += static_cast<char>(ch);
}

// UTF-8 as the library takes it: every malformed or cut-off sequence becomes
// U+FFFD, so that only well-formed sequences reach its decoder.
int utf8_needed = 0;
unsigned char utf8_low = 0x80, utf8_high = 0xBF;
std::string utf8_held;

void replace_malformed() {
    utf8_held.clear();
    utf8_needed = 0;
    for (char c : std::string("\xEF\xBF\xBD"))
        filter_ascii(static_cast<unsigned char>(c));
}

void utf8_byte(unsigned char ch) {
    if (utf8_needed > 0) {
        if (ch >= utf8_low && ch <= utf8_high) {
            utf8_held += static_cast<char>(ch);
            utf8_low = 0x80, utf8_high = 0xBF;
            if (--utf8_needed == 0) {
                for (char c : utf8_held)
                    filter_ascii(static_cast<unsigned char>(c));
                utf8_held.clear();
            }
            return;
        }
        replace_malformed();
    }
    if (ch < 0x80) {
        filter_ascii(ch);
        return;
    }
    utf8_low = 0x80, utf8_high = 0xBF;
    if (ch >= 0xC2 && ch <= 0xDF) {
        utf8_needed = 1;
    } else if (ch >= 0xE0 && ch <= 0xEF) {
        utf8_needed = 2;
        if (ch == 0xE0)
            utf8_low = 0xA0; // no overlong forms
        if (ch == 0xED)
            utf8_high = 0x9F; // no surrogates
    } else if (ch >= 0xF0 && ch <= 0xF4) {
        utf8_needed = 3;
        if (ch == 0xF0)
            utf8_low = 0x90;
        if (ch == 0xF4)
            utf8_high = 0x8F; // nothing above U+10FFFF
    } else {
        replace_malformed();
        return;
    }
    utf8_held.assign(1, static_cast<char>(ch));
}

void filter_feed(const char* bytes, int length) {
    for (int i = 0; i < length; ++i)
        utf8_byte(static_cast<unsigned char>(bytes[i]));
    pass_on();
}

// ------------------------------------------------------------------ keys

const char* linux_key(SDLKey sym) {
    switch (sym) {
    case SDLK_HOME:
        return "\033[1~";
    case SDLK_END:
        return "\033[4~";
    case SDLK_PAGEUP:
        return "\033[5~";
    case SDLK_PAGEDOWN:
        return "\033[6~";
    case SDLK_DELETE:
        return "\033[3~";
    case SDLK_F1:
        return "\033[[A";
    case SDLK_F2:
        return "\033[[B";
    case SDLK_F3:
        return "\033[[C";
    case SDLK_F4:
        return "\033[[D";
    case SDLK_F5:
        return "\033[[E";
    case SDLK_F6:
        return "\033[17~";
    case SDLK_F7:
        return "\033[18~";
    case SDLK_F8:
        return "\033[19~";
    case SDLK_F9:
        return "\033[20~";
    case SDLK_F10:
        return "\033[21~";
    case SDLK_F11:
        return "\033[23~";
    case SDLK_F12:
        return "\033[24~";
    default:
        return nullptr;
    }
}

bool is_modifier(SDLKey sym) {
    return sym >= SDLK_NUMLOCK && sym <= SDLK_COMPOSE;
}

// Keys whose bytes are fixed whatever the modifiers.
bool is_fixed(SDLKey sym) {
    switch (sym) {
    case SDLK_BACKSPACE:
    case SDLK_TAB:
    case SDLK_RETURN:
    case SDLK_ESCAPE:
    case SDLK_INSERT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
        return true;
    default:
        return false;
    }
}

void append_utf8(uint32_t cp) {
    if (cp < 0x800) {
        pending_output += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        pending_output += static_cast<char>(0xE0 | (cp >> 12));
        pending_output += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    pending_output += static_cast<char>(0x80 | (cp & 0x3F));
}

bool arrow_key(SDLKey sym) {
    VTermKey key;
    switch (sym) {
    case SDLK_UP:
        key = VTERM_KEY_UP;
        break;
    case SDLK_DOWN:
        key = VTERM_KEY_DOWN;
        break;
    case SDLK_LEFT:
        key = VTERM_KEY_LEFT;
        break;
    case SDLK_RIGHT:
        key = VTERM_KEY_RIGHT;
        break;
    default:
        return false;
    }
    // The library knows whether the program has asked for application cursor keys.
    vterm_keyboard_key(vt, key, VTERM_MOD_NONE);
    return true;
}

bool key_down(const SDL_keysym& keysym) {
    if ((keysym.sym == SDLK_PAGEUP || keysym.sym == SDLK_PAGEDOWN) && shift_active) {
        console_page(keysym.sym == SDLK_PAGEUP ? 1 : -1);
        return true;
    }
    if (is_modifier(keysym.sym))
        return false;
    go_live();
    if (const char* sequence = linux_key(keysym.sym)) {
        pending_output += sequence;
        return true;
    }
    if (!select_held && arrow_key(keysym.sym))
        return true;
    if (is_fixed(keysym.sym))
        return false;
    bool wide = usb_auto && keysym.unicode > 127;
    if (!alt_active && !wide)
        return false;
    if (alt_active)
        pending_output += '\033';
    if (wide) {
        append_utf8(keysym.unicode);
    } else {
        alt_active = false;
        send_char(static_cast<char>(usb_key_char(keysym)));
        alt_active = true;
    }
    return true;
}

} // namespace

// ------------------------------------------------------------- interface

int console_colour(int index) {
    if (index < 0 || index > 255)
        return default_fg & 0xFFFF;
    if (index < 16)
        return palette[index];
    if (index < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        int i = index - 16;
        return rgb565(level[i / 36], level[(i / 6) % 6], level[i % 6]);
    }
    int grey = 8 + 10 * (index - 232);
    return rgb565(grey, grey, grey);
}

int console_glyph(uint32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E)
        return static_cast<int>(cp);
    for (int i = 0; i < 31; ++i)
        if (special_graphics[i] == cp)
            return i + 1;
    if (cp >= 0xA0 && cp <= 0xFF) {
        if (font_table != font_4x6)
            return static_cast<int>(cp);
        // The small font keeps Latin-1 from 161 on, 33 places lower.
        return cp == 0xA0 ? 32 : static_cast<int>(cp) - 33;
    }
    for (const LineForm& form : line_forms)
        if (form.code_point == cp)
            return form.glyph;
    return replacement_glyph;
}

void console_start(int scrollback, int frame_ms) {
    (void)frame_ms;
    console_stop();
    rows = term_rows;
    cols = term_cols;
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, on_output, nullptr);
    vstate = vterm_obtain_state(vt);
    vscreen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(vscreen, &screen_callbacks, nullptr);
    vterm_screen_set_damage_merge(vscreen, VTERM_DAMAGE_SCROLL);

    size_t cells = static_cast<size_t>(rows) * cols;
    // The text layer starts blank in the default background.
    shown.assign(cells,
                 Cell{static_cast<uint16_t>(default_fg), static_cast<uint16_t>(default_bg), 32, 0});
    dirty.assign(cells, 0);
    row_dirty.assign(static_cast<size_t>(rows), 0);
    area_set = false;
    program_cursor = true;
    reset_palette();
    history.clear();
    history_capacity = std::max(scrollback, 0);
    history_start = history_count = view_offset = 0;
    filter_state = Ground;
    held.clear();
    passed.clear();
    csi_number = -1;
    csi_separators = 0;
    csi_skipping = false;
    utf8_held.clear();
    utf8_needed = 0;
    vterm_screen_reset(vscreen, 1);

    terminal_emulation = TerminalEmulation{console_write, console_restart_line, nullptr, nullptr};
    event_filter = console_event;
    pty_read_limit = 64 * 1024;
    wake_on_display_input = true;
}

void console_stop() {
    if (vt == nullptr)
        return;
    vterm_free(vt);
    vt = nullptr;
    vscreen = nullptr;
    vstate = nullptr;
    std::vector<Cell>().swap(history);
    terminal_emulation = TerminalEmulation{interpreter_write, interpreter_restart_line, nullptr, nullptr};
    event_filter = nullptr;
    pty_read_limit = 512;
    wake_on_display_input = false;
    cursor_visible = true;
}

bool console_active() {
    return vt != nullptr;
}

void console_write(const char* bytes, int length) {
    if (vt == nullptr)
        return;
    erase_cursor();
    if (length > 0) {
        go_live();
        filter_feed(bytes, length);
    }
    refresh();
    place_cursor();
}

void console_restart_line() {
    if (vt == nullptr)
        return;
    held.clear();
    csi_number = -1;
    csi_separators = 0;
    csi_skipping = false;
    utf8_held.clear();
    utf8_needed = 0;
    filter_state = Ground;
    // Cancel any sequence, back to the first character set, column 0.
    vterm_input_write(vt, "\030\017\r", 3);
}

bool console_event(const SDL_Event& event) {
    if (vt == nullptr)
        return false;
    if (event.type == SDL_JOYBUTTONDOWN) {
        if (event.jbutton.button != 9)
            go_live();
        return false;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    return key_down(event.key.keysym);
}

ConsoleCell console_cell(int row, int col) {
    if (vt == nullptr || row < 0 || row >= rows || col < 0 || col >= cols)
        return ConsoleCell{-1, -1, -1, false};
    const Cell& c = shown[static_cast<size_t>(row) * cols + col];
    return ConsoleCell{c.glyph, c.fg, c.bg, c.underline != 0};
}

int console_scrollback_count() {
    return history_count;
}

int console_view_offset() {
    return view_offset;
}

void console_page(int direction) {
    if (vt == nullptr)
        return;
    int step = std::max(rows / 2, 1);
    int offset = view_offset + (direction > 0 ? step : -step);
    offset = std::max(0, std::min(offset, history_count));
    if (offset == view_offset)
        return;
    erase_cursor();
    view_offset = offset;
    mark_all();
    refresh();
    place_cursor();
}
