// libvterm as the program links it, through the library's own interface the
// way the console drives it (UTF-8, the screen layer with damage merged over
// scrolls, 21 rows of 53 columns unless a case says otherwise): inputs that the
// unpatched package crashes on, loops on, reads past or misreads, one group for
// each patch of third_party/libvterm/patches. Every write is a buffer of its
// own size, so that reading past it is seen. Each case runs in a child with a
// time bound, so that a crash or an endless loop fails it by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <vterm.h>

namespace {

// The height a case ends with: one that starts on another size is resized to this after its first
// write. Row 20 is therefore the last row a case can expect anything on.
const int rows = 21;
// Bounds each wait for output in outcome_in_child(). The child writes once, after all its work, so
// the first wait covers the whole run of a case.
const int seconds_per_case = 10;

// One input and the screen it must leave. Positions are counted from 0, while the escape sequences
// count from 1. The rows of cells are written without trailing dots, because outcome() trims them.
// Members with defaults come last so that most entries can stop at bg; a case that resizes has to
// spell out cols and answer to reach the starting size.
struct Case {
    const char* patch; // the patch that mends it
    const char* name;
    std::vector<std::string> writes; // one vterm_input_write each
    int cursor_row, cursor_col;
    int row;          // the row shown below
    const char* text; // its cells: '.' blank, '?' U+FFFD, '*' other non-ASCII, '-' right half
    const char* fg;   // its foregrounds: '.' default, a hex digit for an indexed colour
    const char* bg;   // its backgrounds, the same way
    int cols = 53;
    const char* answer = ""; // what the library sends back, if anything
    int rows_first = 0;      // if set, the first write is on a screen this many rows
    int cols_first = 0;      // and columns, resized after it
};

// Written by outcome() and on_resize(), read by the callbacks to judge what the library reports.
// Both change only in the child, so in the test process they stay 0.
int screen_rows = 0, cols = 0; // of the case that runs, as it is now

// GoogleTest finds this by argument lookup and uses it to print the parameter, which keeps raw
// escape bytes out of the test's output.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.patch << ": " << c.name;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// "rowN" at the start of rows 1 to n.
std::string lines_numbered(int n) {
    // The cursor is left behind the last text, on row n, so a case that needs it elsewhere has to
    // append its own move.
    std::string out;
    for (int r = 1; r <= n; ++r)
        out += "\033[" + std::to_string(r) + ";1Hrow" + std::to_string(r);
    return out;
}

// To read an entry, take the move with twenty-two parameters: 3;4 puts the cursor on row 2, column
// 3, then A fills that cell, so the row is "...A" and the cursor is at 2,4. A character in the
// last column leaves the cursor on 52. In the case with three rows fewer, "row4" becomes the top
// row and the X lands on its third cell, giving "roX4".
const Case cases[] = {
    {"csi-argument-index-overflow",
     "forty separators",
     {"\033[" + std::string(40, ';') + "H"},
     0,
     0,
     0,
     "",
     "",
     ""},
    {"csi-argument-index-overflow",
     "seventeen colons",
     {"\033[" + std::string(17, ':') + "mA"},
     0,
     1,
     0,
     "A",
     "",
     ""},
    {"csi-argument-index-overflow",
     "a move keeps its first two of twenty-two parameters",
     {"\033[3;4" + repeated(";1", 20) + "HA"},
     2,
     4,
     2,
     "...A",
     "",
     ""},
    {"csi-argument-index-overflow",
     "the sixteenth parameter is kept, the seventeenth dropped",
     {"\033[" + repeated("0;", 15) + "31mA\033[" + repeated("0;", 16) + "32mB"},
     0,
     2,
     0,
     "AB",
     "1",
     ""},
    {"csi-number-overflow",
     "a count of 2^31 moves to the edge",
     {"\033[5;5H\033[2147483648C"},
     4,
     52,
     4,
     "",
     "",
     ""},
    {"csi-number-overflow",
     "a count of twenty digits",
     {"\033[3;3H\033[99999999999999999999C"},
     2,
     52,
     2,
     "",
     "",
     ""},
    {"csi-number-overflow",
     "a repeat of 2^32",
     {"a\033[4294967296b"},
     0,
     52,
     0,
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     "",
     ""},
    {"csi-number-overflow",
     "a huge position in a scrolling region with origin mode",
     {"\033[5;20r\033[?6h\033[2147483646;2147483646HA"},
     19,
     52,
     19,
     "....................................................A",
     "",
     ""},
    {"utf8-cut-off-sequence-overflow",
     "cut off by the next write",
     {"\xc3", "\xc3z"},
     0,
     3,
     0,
     "??z",
     "",
     ""},
    {"utf8-cut-off-sequence-overflow",
     "three bytes cut off by the next write",
     {"x\xe2\x82", "q"},
     0,
     3,
     0,
     "x?q",
     "",
     ""},
    {"utf8-cut-off-sequence-overflow",
     "cut off after a control",
     {"\xc3\n\xc3z"},
     1,
     3,
     1,
     "??z",
     "",
     ""},
    {"rep-without-glyph-or-room",
     "a repeat with nothing before it",
     {"\033[5bA"},
     0,
     1,
     0,
     "A",
     "",
     ""},
    {"rep-without-glyph-or-room",
     "a repeat of a lone combining mark",
     {"\xcc\x81\033[3bA"},
     0,
     1,
     0,
     "A",
     "",
     ""},
    {"rep-without-glyph-or-room",
     "a repeat of a wide character at the last column",
     {"\xe4\xb8\xad\033[53G\033[b"},
     0,
     52,
     0,
     "*-",
     "",
     ""},
    {"c1-character-negative-width", "takes one cell", {"ab\xc2\x85z"}, 0, 4, 0, "ab*z", "", ""},
    {"c1-character-negative-width", "an erase after it", {"\xc2\x85\033[K"}, 0, 1, 0, "*", "", ""},
    {"c1-character-negative-width",
     "an erase after two at the start of a line",
     {"\033[2;1H\xc2\x85\xc2\x85\033[X"},
     1,
     2,
     1,
     "**",
     "",
     ""},
    {"damage-moved-off-the-screen",
     "a scroll down by the height after a change at the bottom",
     {"\033[21;1Hx\033[21T"},
     20,
     1,
     20,
     "",
     "",
     ""},
    {"damage-moved-off-the-screen",
     "columns inserted by the width after a change",
     {"\033[1;11Hx\033[1;1H\033[53'}"},
     0,
     0,
     0,
     "",
     "",
     ""},
    {"string-terminator-reads-past-the-input",
     "a control between the ESC and the backslash",
     {"\033]0;ab\033\b\\X"},
     0,
     1,
     0,
     "X",
     "",
     ""},
    {"string-terminator-reads-past-the-input",
     "the backslash in the next write",
     {"\033P$qm\b\033", "\\X"},
     0,
     1,
     0,
     "X",
     "",
     "",
     53,
     "\033P1$rm\033\\"},
    {"wide-character-wider-than-the-line",
     "on a screen one column wide",
     {"\xe4\xb8\xad"
      "A"},
     1,
     0,
     0,
     "*",
     "",
     "",
     1},
    {"decrqss-answer-format",
     "a request the library does not know",
     {"\033P$qx\033\\A"},
     0,
     1,
     0,
     "A",
     "",
     "",
     53,
     "\033P0$rx\033\\"},
    {"double-width-line-of-no-columns",
     "on a screen one column wide",
     {"\033#6\033[H"},
     0,
     0,
     0,
     "",
     "",
     "",
     1},
    {"left-margin-past-the-right",
     "a left margin at the edge without a right one, then origin mode",
     {"\033[88s\033[?69h\033[?6hX"},
     0,
     1,
     0,
     "X",
     "",
     ""},
    {"cursor-past-a-double-width-line",
     "a line made double width under the cursor",
     {"abc\033[40G\033#6\033[P"},
     0,
     25,
     0,
     "abc",
     "",
     ""},
    {"cursor-past-a-double-width-line",
     "a move on a double-width line in origin mode",
     {"abc\033[?6h\033#6\033[40G\033[P"},
     0,
     25,
     0,
     "abc",
     "",
     ""},
    {"sgr-colour-reads-past-arguments",
     "a foreground form cut short",
     {"\033[0;5;1m\033[0m\033[38mA"},
     0,
     1,
     0,
     "A",
     "",
     ""},
    {"sgr-colour-reads-past-arguments",
     "a background form cut short",
     {"\033[0;5;4m\033[0m\033[48mA"},
     0,
     1,
     0,
     "A",
     "",
     ""},
    {"sgr-colour-reads-past-arguments",
     "the forms whole",
     {"\033[38;5;3;48;5;12mA\033[38;2;1;2;3mB"},
     0,
     2,
     0,
     "AB",
     "3+",
     "cc"},
    {"resize-moves-the-cursor-above-the-screen",
     "every row written, the cursor on the first, three rows fewer",
     {lines_numbered(24) + "\033[1;3H", "X"},
     0,
     3,
     0,
     "roX4",
     "",
     "",
     53,
     "",
     24,
     53},
    {"restored-cursor-outside-a-resized-screen",
     "saved on the last of 24 rows",
     {"\033[24;10H\0337", "\0338A"},
     20,
     10,
     20,
     ".........A",
     "",
     "",
     53,
     "",
     24,
     53},
    {"restored-cursor-outside-a-resized-screen",
     "saved in the last of 80 columns, restored on the alternate screen's way out",
     {"\033[3;80H\033[?1049h", "\033[?1049lA"},
     2,
     52,
     2,
     "....................................................A",
     "",
     "",
     53,
     "",
     21,
     80},
};

// The library marks the cell right of a wide character with all bits set in place of a code point,
// so that value is tested before the general rule would turn it into '*'.
char shown(uint32_t c) {
    if (c == 0)
        return '.';
    if (c == 0xFFFD)
        return '?';
    if (c == 0xFFFFFFFFu)
        return '-';
    // A '.', '?' or '-' really written to the screen looks the same as the marks above, so the
    // cases' visible text should avoid these characters.
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '*';
}

// Default is tested first because it is a flag beside the colour's type: a default colour can also
// count as indexed or RGB.
char colour(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return '.';
    // In the case "the forms whole", index 3 gives '3' and index 12 gives 'c'. The RGB foreground
    // of B falls through to '+', and its background stays 'c' because the second sequence sets
    // only the foreground.
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16)
        return "0123456789abcdef"[c.indexed.idx];
    return '+';
}

// ESC as \e, other controls as \xNN.
std::string printable(const std::string& bytes) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up compare as large numbers and print as two hex digits.
    for (unsigned char ch : bytes) {
        if (ch == 0x1B) {
            out += "\\e";
        } else if (ch < 0x20 || ch >= 0x7F) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

std::string trimmed(std::string s) {
    // For a row of dots only, the search gives npos, and npos + 1 wraps to 0, so the whole string
    // goes. A blank row is thus "" at any width.
    s.erase(s.find_last_not_of('.') + 1);
    return s;
}

std::string cursor_of(VTerm* vt) {
    VTermPos pos;
    // Asks the state layer, which holds the position the next character is written at, not what
    // the screen layer last reported through on_movecursor().
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return std::to_string(pos.row) + "," + std::to_string(pos.col);
}

// Gathers through the whole run and is not cleared; each case starts with it empty because it runs
// in its own child. The same holds for reported_outside.
std::string answers;

void keep(const char* bytes, size_t length, void*) {
    // Appends, since the library may hand over one answer in several calls.
    answers.append(bytes, length);
}

// Damage, moves and the cursor the screen reports.
bool reported_outside = false;

// End row and column are exclusive, so they may equal the size: a full screen is 0 to 21 by 0 to
// 53. Empty rectangles pass, reversed ones do not.
bool on_screen(VTermRect r) {
    return 0 <= r.start_row && r.start_row <= r.end_row && r.end_row <= screen_rows &&
           0 <= r.start_col && r.start_col <= r.end_col && r.end_col <= cols;
}

int on_damage(VTermRect r, void*) {
    reported_outside |= !on_screen(r);
    return 1;
}

int on_moverect(VTermRect dest, VTermRect src, void*) {
    // Returning 1 accepts the move; on 0 the library would report the destination as damage
    // instead.
    reported_outside |= !on_screen(dest) || !on_screen(src);
    return 1;
}

int on_movecursor(VTermPos pos, VTermPos, int, void*) {
    // A cursor names a cell, not an edge, so here the size itself already counts as outside.
    reported_outside |= pos.row < 0 || pos.row >= screen_rows || pos.col < 0 || pos.col >= cols;
    return 1;
}

// Damage is reported against the old size until the screen says it resized.
int on_resize(int new_rows, int new_cols, void*) {
    // From here on reports are judged by the new size, and outcome() reads as many cells as the
    // new width has.
    screen_rows = new_rows;
    cols = new_cols;
    return 1;
}

// The order is that of the library's struct: damage, moverect, movecursor, settermprop, bell,
// resize, then the two scrollback calls. A null entry is not called.
const VTermScreenCallbacks callbacks = {on_damage, on_moverect, on_movecursor, nullptr,
                                        nullptr,   on_resize,   nullptr,       nullptr};

// What a case leaves, one item a line; the same lines as expected() gives.
std::string outcome(const Case& c) {
    bool resized = c.rows_first > 0;
    screen_rows = resized ? c.rows_first : rows;
    cols = resized ? c.cols_first : c.cols;
    // The callbacks may run as soon as they are set, so the two sizes above must already match the
    // terminal made here.
    VTerm* vt = vterm_new(screen_rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, keep, nullptr);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &callbacks, nullptr);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);
    for (const std::string& w : c.writes) {
        // A string keeps a terminating zero behind its bytes, which would hide a read of one byte
        // too many; the vector holds the bytes alone.
        std::vector<char> bytes(w.begin(), w.end());
        vterm_input_write(vt, bytes.data(), bytes.size());
        // Merged damage is held back until this call. Flushing before the resize below gets it
        // checked against the size it arose on.
        vterm_screen_flush_damage(screen);
        if (resized) {
            vterm_set_size(vt, rows, c.cols);
            // Cleared so that only the first write is followed by a resize; later writes run on
            // the final size.
            resized = false;
        }
    }
    std::string text, fg, bg;
    for (int col = 0; col < cols; ++col) {
        VTermScreenCell cell;
        // Fails for a position off the screen. The '!' then makes the text differ from any
        // expected row.
        if (!vterm_screen_get_cell(screen, VTermPos{c.row, col}, &cell)) {
            text += '!';
            continue;
        }
        // Only the first code point of a cell is compared; combining marks after it do not show.
        text += shown(cell.chars[0]);
        fg += colour(cell.fg, true);
        bg += colour(cell.bg, false);
    }
    // Put together before the restart is written, so the cursor, the cells and the answers are
    // those the case itself left.
    std::string out = "cursor " + cursor_of(vt) + "\ntext " + trimmed(text) + "\nfg " +
                      trimmed(fg) + "\nbg " + trimmed(bg) + "\n" +
                      (reported_outside ? "reported outside the screen\n" : "") +
                      (answers.empty() ? "" : "answer " + printable(answers) + "\n");
    // The console's restart: a cancel, a reset and a move.
    const char restart[] = "\030\033c\033[5;7H";
    // The length leaves out the literal's terminating zero. The cancel byte comes first to end a
    // sequence the case may have left open, which would otherwise swallow the reset.
    vterm_input_write(vt, restart, sizeof restart - 1);
    out += "after a restart " + cursor_of(vt) + "\n";
    vterm_free(vt);
    return out;
}

std::string expected(const Case& c) {
    // No line for reports outside the screen is ever expected, so a single one fails the case.
    std::string answer = *c.answer ? "answer " + printable(c.answer) + "\n" : "";
    return "cursor " + std::to_string(c.cursor_row) + "," + std::to_string(c.cursor_col) +
           "\ntext " + c.text + "\nfg " + c.fg + "\nbg " + c.bg + "\n" + answer +
           "after a restart 4," + std::to_string(std::min(6, c.cols - 1)) + "\n";
}

// Runs the case in a child and gives what it printed, or why it printed nothing.
std::string outcome_in_child(const Case& c) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // If this crashes, nothing is written and the pipe just closes; the parent then learns the
        // reason from the exit status.
        std::string out = outcome(c);
        ssize_t written = write(fds[1], out.data(), out.size());
        // Leaves without exit handlers or flushing the output buffers copied from the test
        // process, which would otherwise print twice.
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 3);
    }
    // The parent's copy of the write end must go, or read() would never see the end of the output
    // once the child is gone.
    close(fds[1]);
    std::string out;
    bool timed_out = false;
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, seconds_per_case * 1000) <= 0) {
            timed_out = true;
            break;
        }
        char buf[512];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // Has to come before waitpid(), which would wait forever for a child stuck in a loop.
    if (timed_out)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Tested before the signal, since a child killed above would otherwise be reported as having
    // died of SIGKILL.
    if (timed_out)
        return "did not finish within " + std::to_string(seconds_per_case) +
               " s (waited for the child's result)";
    if (WIFSIGNALED(status))
        return out + "died of signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return out + "exited with " + std::to_string(WEXITSTATUS(status));
    return out;
}

class VtermPatches : public ::testing::TestWithParam<Case> {};

TEST_P(VtermPatches, InputIsReadAndTheRestartWorks) {
#ifndef DRAVILUNE_VTERM_PATCHED
    // Ends the test here as skipped; the lines below are still compiled, so they stay correct in
    // builds without the patches.
    GTEST_SKIP() << "libvterm is the installed one, without the patches";
#endif
    const Case& c = GetParam();
    EXPECT_EQ(outcome_in_child(c), expected(c)) << "mended by " << c.patch << ".patch";
}

// Makes the test names, where GoogleTest takes only letters, digits and underscores:
// "csi-argument-index-overflow" with "forty separators" becomes
// csi_argument_index_overflow_forty_separators. Names must be unique; two cases are called "on a
// screen one column wide", and only the patch in front tells them apart.
struct {
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name = std::string(info.param.patch) + "_" + info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    }
} case_name;

// Each entry of the table becomes a test of its own, so a new case needs no change here.
INSTANTIATE_TEST_SUITE_P(Faults, VtermPatches, ::testing::ValuesIn(cases), case_name);

// A copy of a row kept from what the screen reports, as the console keeps its
// pixels: a move shifts the copy, damage is read again from the screen.
struct Copy {
    VTermScreen* screen;
    std::string cells;
};

int copy_damage(VTermRect r, void* user) {
    Copy& copy = *static_cast<Copy*>(user);
    for (int col = r.start_col; col < r.end_col && r.start_row <= 1 && 1 < r.end_row; ++col) {
        VTermScreenCell cell;
        vterm_screen_get_cell(copy.screen, VTermPos{1, col}, &cell);
        copy.cells[col] = shown(cell.chars[0]);
    }
    return 1;
}

int copy_moverect(VTermRect dest, VTermRect src, void* user) {
    Copy& copy = *static_cast<Copy*>(user);
    if (src.start_row <= 1 && 1 < src.end_row)
        copy.cells.replace(dest.start_col, dest.end_col - dest.start_col,
                           copy.cells.substr(src.start_col, src.end_col - src.start_col));
    return 1;
}

TEST(VtermPatchesDamage, DamagePartlyInAScrolledRectCoversWhereItsCellsWent) {
#ifndef DRAVILUNE_VTERM_PATCHED
    GTEST_SKIP() << "libvterm is the installed one, without the patches";
#endif
    // Mended by damage-partly-in-a-scrolled-rect.patch: cells written and then
    // shifted right by an insert in one flush, as tmux fills a line's last
    // column. The move reaches the copy before the damage.
    VTerm* vt = vterm_new(rows, 53);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    Copy copy{screen, std::string(53, '.')};
    const VTermScreenCallbacks copying = {copy_damage, copy_moverect, nullptr, nullptr,
                                          nullptr,     nullptr,       nullptr, nullptr};
    vterm_screen_set_callbacks(screen, &copying, &copy);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);
    vterm_screen_flush_damage(screen);
    const char stream[] = "\033[2;49HxyzA\b\033[1@F";
    vterm_input_write(vt, stream, sizeof stream - 1);
    vterm_screen_flush_damage(screen);
    EXPECT_EQ(copy.cells.substr(48), "xyzFA");
    vterm_free(vt);
}

} // namespace
