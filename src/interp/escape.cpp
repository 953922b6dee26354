// The built-in interpreter: control characters, escape sequences and SGR.
#include "interp/escape.h"

#include "interp/editing.h"
#include "interp/gathering.h"
#include "screen/terminal.h"

// Reads the output byte by byte and either draws it, obeys it as a control character or feeds it
// to a state machine for escape sequences. Byte 27 sets in_escape, and from then on each byte goes
// to escape_byte, whose result says whether the sequence goes on. The state and the parameters
// live in these variables between calls, so a sequence may be split over several writes. The
// finished sequences act through the editing functions, the cursor position and the current
// colours.
unsigned char in_escape = 0;
// Between sequences this is Escape, so the byte after a 27 starts in after_escape.
int escape_state = Escape;
int csi_param1 = 0;
int csi_param2 = 0;

// Parameters stop growing here; every move still reaches its far-off result.
static const int param_limit = 1000000;

static inline bool is_digit(unsigned char ch) {
    return ch >= '0' && ch <= '9';
}

// Once past the limit the value stays there: 999999 followed by a 7 gives 1000000, and so does
// each further digit. This also keeps term_cols times a parameter within int for a term_cols of up
// to 2147.
static inline int accumulate(int p, unsigned char digit) {
    long long v = static_cast<long long>(p) * 10 + (digit - '0');
    return v > param_limit ? param_limit : static_cast<int>(v);
}

// Codes 30 to 37 and 40 to 47 index the palette from 0, so 31 takes sgr_palette[1]. Only 0 ends
// reverse video; 39 and 49 reset one colour each. An unknown code changes nothing.
void apply_sgr(int code) {
    if (code == 0) {
        current_fg = default_fg;
        current_bg = default_bg;
        reverse_video = 0;
    } else if (code >= 30 && code <= 37) {
        current_fg = sgr_palette[code - 30];
    } else if (code == 39) {
        current_fg = default_fg;
    } else if (code >= 40 && code <= 47) {
        current_bg = sgr_palette[code - 40];
    } else if (code == 49) {
        current_bg = default_bg;
    }
}

static void sgr_single(int p) {
    if (p == 7)
        reverse_video = 1;
    else
        apply_sgr(p);
}

// The result of this and of goes_to becomes in_escape: 0 ends the sequence, 1 asks for another
// byte. The state must go back to Escape here, or the next sequence would start in the middle.
static int ends() {
    escape_state = Escape;
    return 0;
}

static int goes_to(int state) {
    escape_state = state;
    return 1;
}

static int after_escape(unsigned char ch) {
    switch (ch) {
    case '[':
        return goes_to(CsiEntry);
    case '7':
        // Saves the position alone, not the colours.
        saved_cursor_pos = cursor_pos;
        break;
    case '8':
        cursor_pos = saved_cursor_pos;
        break;
    }
    return ends();
}

// Handles sequences without a number, where moves, inserts and deletes count as 1. A final byte
// not listed ends the sequence without effect.
static int csi_entry(unsigned char ch) {
    if (is_digit(ch)) {
        // The first digit overwrites what an earlier sequence left, so the parameter needs no
        // other reset.
        csi_param1 = ch - '0';
        return goes_to(CsiParam1);
    }
    switch (ch) {
    case '?':
        return goes_to(PrivateEntry);
    case '@':
        insert_chars(1);
        break;
    case 'A':
        move_cursor(-term_cols);
        break;
    case 'B':
        move_cursor(term_cols);
        break;
    case 'C':
        move_cursor(1);
        break;
    case 'H':
        cursor_pos = 0;
        break;
    case 'J':
        erase_display_end();
        break;
    case 'K':
        erase_line_end();
        break;
    case 'L':
        insert_line();
        break;
    case 'P':
        delete_chars(1);
        break;
    }
    return ends();
}

static int csi_param_first(unsigned char ch) {
    // A number is used as given: an explicit 0 moves by nothing and is not turned into 1.
    int p = csi_param1;
    if (is_digit(ch)) {
        csi_param1 = accumulate(p, ch);
        return 1;
    }
    switch (ch) {
    case ';':
        // Unlike the first parameter, the second is built by accumulate from its first digit on,
        // so it must start at 0.
        csi_param2 = 0;
        return goes_to(CsiParam2);
    case '@':
        insert_chars(p);
        break;
    case 'A':
        move_cursor(-term_cols * p);
        break;
    case 'B':
        move_cursor(term_cols * p);
        break;
    case 'C':
        move_cursor(p);
        break;
    case 'D':
        move_cursor(-p);
        break;
    case 'G':
        set_column(p);
        break;
    case 'J':
        if (p == 0 || p == 2)
            erase_display_end();
        break;
    case 'K':
        if (p == 0)
            erase_line_end();
        break;
    case 'P':
        delete_chars(p);
        break;
    case 'd':
        set_row(p);
        break;
    case 'm':
        sgr_single(p);
        break;
    }
    return ends();
}

static int csi_param_second(unsigned char ch) {
    if (is_digit(ch)) {
        csi_param2 = accumulate(csi_param2, ch);
        return 1;
    }
    switch (ch) {
    case 'H':
        set_position(csi_param1, csi_param2);
        break;
    case 'm':
        // Applied in the order given: in "0;31" the reset comes first, and the other way round it
        // would undo the colour.
        apply_sgr(csi_param1);
        apply_sgr(csi_param2);
        break;
    }
    return ends();
}

int escape_byte(unsigned char ch) {
    switch (escape_state) {
    case Escape:
        return after_escape(ch);
    case CsiEntry:
        return csi_entry(ch);
    case CsiParam1:
        return csi_param_first(ch);
    case CsiParam2:
        return csi_param_second(ch);
    // Private sequences are read to their end and have no effect: in "?25h" the digits are
    // collected and the h ends it, so none of it is printed.
    case PrivateEntry:
        if (is_digit(ch)) {
            csi_param1 = ch - '0';
            return goes_to(PrivateParam);
        }
        return ends();
    case PrivateParam:
        if (is_digit(ch)) {
            csi_param1 = accumulate(csi_param1, ch);
            return 1;
        }
        return ends();
    }
    return ends();
}

// DEL blanks the cell before the cursor and goes no further.
static void delete_back() {
    if (cursor_pos <= 0)
        return;
    // cursor_pos itself stays. At column 0 the cell before is the last one of the row above.
    int pos = cursor_pos - 1;
    erase_cell(screen_surface, background_surface, text_surface, pos / term_cols, pos % term_cols,
               current_bg);
}

// Whether the byte is drawn as a glyph, outside a sequence.
static inline bool printed(unsigned char b) {
    // Must list the same bytes as the cases in interpreter_write; a control added there alone
    // would be drawn as a glyph within a run.
    return b != 7 && b != 8 && b != 9 && b != 10 && b != 13 && b != 27 && b != 127;
}

void interpreter_write(const char* bytes, int length) {
    erase_cursor();
    const bool runs = interpreter_gathering();
    for (int i = 0; i < length; ++i) {
        // Unsigned, as glyph numbers from 128 on would otherwise turn negative.
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (in_escape) {
            in_escape = static_cast<unsigned char>(escape_byte(b));
            continue;
        }
        if (runs && printed(b)) {
            // Held pushes show only the end of the run.
            int end = i + 1;
            while (end < length && printed(static_cast<unsigned char>(bytes[end])))
                ++end;
            print_run(reinterpret_cast<const unsigned char*>(bytes) + i, end - i);
            // The loop adds 1 itself: a run of three from i = 4 has end = 7, so i becomes 6 and
            // the next byte read is 7.
            i = end - 1;
            continue;
        }
        switch (b) {
        case 7:
            break;
        case 8:
            move_cursor(-1);
            break;
        case 9:
            cursor_tab();
            break;
        case 10:
            // Goes down one row in the same column; the return to the left edge takes a byte 13.
            move_cursor(term_cols);
            break;
        case 13:
            carriage_return();
            break;
        case 27:
            in_escape = 1;
            break;
        case 127:
            delete_back();
            break;
        default:
            draw_glyph(screen_surface, background_surface, text_surface, cursor_pos / term_cols,
                       cursor_pos % term_cols, b, current_bg, current_fg, reverse_video);
            move_cursor(1);
            break;
        }
    }
}

void interpreter_restart_line() {
    // Drops a half-read sequence. Both variables are reset, since with the state left over a later
    // 27 would carry on with the old sequence.
    in_escape = 0;
    escape_state = Escape;
    carriage_return();
}
