// libFuzzer target for libvterm alone, as the program links it: any bytes
// straight into the library, without the console's filter in front, on a
// screen of any size with callbacks that check what they are given. After
// every write the cursor is on the screen; at the end a cancel, a reset and a
// move put it where the move says, and the keys the console sends are encoded.
//
// Input: two set-up bytes (rows 1-64 from the low bits of the first, columns
// 1-128 from those of the second; the top bit of the first turns UTF-8 off,
// that of the second turns the alternate screen on), then chunks, each a length
// byte and that many bytes (the last one may be shorter); every chunk is one
// vterm_input_write.
#include <cstddef>
#include <cstdint>

#include <vterm.h>

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

int rows = 0, cols = 0;

bool on_screen(VTermRect r) {
    return 0 <= r.start_row && r.start_row <= r.end_row && r.end_row <= rows && 0 <= r.start_col &&
           r.start_col <= r.end_col && r.end_col <= cols;
}

bool on_screen(VTermPos p) {
    return 0 <= p.row && p.row < rows && 0 <= p.col && p.col < cols;
}

int on_damage(VTermRect r, void*) {
    check(on_screen(r));
    return 1;
}

int on_moverect(VTermRect dest, VTermRect src, void*) {
    check(on_screen(dest) && on_screen(src));
    check(dest.end_row - dest.start_row == src.end_row - src.start_row);
    check(dest.end_col - dest.start_col == src.end_col - src.start_col);
    return 1;
}

int on_movecursor(VTermPos pos, VTermPos, int, void*) {
    check(on_screen(pos));
    return 1;
}

int on_settermprop(VTermProp, VTermValue*, void*) {
    return 1;
}

int on_bell(void*) {
    return 1;
}

// Reads every cell of a line that scrolls off, as the scrollback keeps it.
int on_pushline(int width, const VTermScreenCell* cells, void*) {
    check(width == cols);
    for (int i = 0; i < width; ++i)
        check(cells[i].width <= 2 && cells[i].chars[0] != 0xFFFFFFFFu - 1);
    return 1;
}

const VTermScreenCallbacks callbacks = {on_damage, on_moverect, on_movecursor, on_settermprop,
                                        on_bell,   nullptr,     on_pushline,   nullptr};

void on_output(const char*, size_t, void*) {}

VTermPos cursor(VTerm* vt) {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
}

void write(VTerm* vt, const char* bytes) {
    size_t length = 0;
    while (bytes[length])
        ++length;
    vterm_input_write(vt, bytes, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    rows = 1 + (data[0] & 63);
    cols = 1 + (data[1] & 127);
    VTerm* vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, (data[0] & 0x80) == 0);
    vterm_output_set_callback(vt, on_output, nullptr);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &callbacks, nullptr);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(screen, (data[1] & 0x80) != 0);
    vterm_screen_reset(screen, 1);

    size_t at = 2;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at)
            length = size - at;
        vterm_input_write(vt, reinterpret_cast<const char*>(data + at), length);
        at += length;
        check(on_screen(cursor(vt)));
        vterm_screen_flush_damage(screen);
    }
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            VTermScreenCell cell;
            check(vterm_screen_get_cell(screen, VTermPos{row, col}, &cell) != 0);
            check(cell.width <= 2);
        }
    }
    vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_NONE);
    vterm_keyboard_key(vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(5)), VTERM_MOD_SHIFT);
    vterm_keyboard_unichar(vt, 'c', VTERM_MOD_CTRL);
    vterm_keyboard_unichar(vt, 0xe9, VTERM_MOD_ALT);

    // Once the open sequence is ended, a reset and a move do what they say.
    write(vt, "\030\033c\033[5;7H");
    VTermPos pos = cursor(vt);
    check(pos.row == (rows < 5 ? rows - 1 : 4) && pos.col == (cols < 7 ? cols - 1 : 6));
    vterm_free(vt);
    return 0;
}
