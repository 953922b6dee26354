// Shared fixtures: a dummy-driver display and the terminal's state reset.
#pragma once

#include <SDL.h>
#include <chrono>
#include <unistd.h>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <memory>
#include <vector>

// Starts SDL on the dummy driver with a 320x240x16 screen and a fresh text
// layer for the given font size (1 or 2) and keyboard setting. Colours, the
// cursor and the interpreter start from their initial values.
void setup_display(int term_size = 1, bool with_keyboard = true);
// Frees what setup_display made and shuts SDL down.
void teardown_display();
// Colours, the cursor and the interpreter back to their initial values.
void reset_terminal_state();

// A background picture filled with one colour, installed as background_surface.
SDL_Surface* install_background(Uint16 colour, int w = 320, int h = 240);

Uint16 pixel_at(SDL_Surface* surface, int x, int y);
// True when every pixel of the rectangle equals colour.
bool rect_is(SDL_Surface* surface, int x, int y, int w, int h, Uint16 colour);

// Every rectangle pushed to the display while recording, in order.
struct Push {
    SDL_Surface* surface;
    int x, y, w, h;
    bool operator==(const Push& o) const {
        return surface == o.surface && x == o.x && y == o.y && w == o.w && h == o.h;
    }
};
std::vector<Push>& pushes();
void record_pushes(bool on);

// Writes a whole string through terminal_write.
void feed(const std::string& bytes);

// The glyph bits of a cell on the text layer (or another surface) as one char per pixel:
// '#' for fg, '.' for bg, '?' for anything else; rows joined with '\n'.
std::string cell_picture(int row, int col, Uint16 fg, Uint16 bg, SDL_Surface* surface = nullptr);
// The letter 'A' of the 6x10 font in that form.
extern const char* const letter_a_6x10;
// Whether a cell of the text layer (or another surface) shows ch of the font
// in use, drawn in fg on bg.
bool cell_shows(int row, int col, unsigned char ch, Uint16 fg = 0xffff, Uint16 bg = 0,
                SDL_Surface* surface = nullptr);
// The text of length cells of a row from column from, read back from the
// glyphs: each cell as the character (32-126) whose glyph it shows in fg on
// bg, '?' for a cell that shows none.
std::string text_in_row(int row, int from, int length, Uint16 fg = 0xffff, Uint16 bg = 0,
                        SDL_Surface* surface = nullptr);

// Touch steps: p press, m move (pixels), r release, u the loop's hold check; times in ms.
struct TouchStep {
    char kind;
    int x, y;
    long long ms;
};
void touch_steps(const std::vector<TouchStep>& steps);

// The on-screen keyboard of the tests: slot 1 a section of 3 x 5 keys "r,c"
// at text columns 5-9 of the keyboard rows, in bg and fg; the keys go in keys.
class VornaKey;
class VornaSection;
VornaSection* build_grid_keyboard(std::vector<std::unique_ptr<VornaKey>>& keys, int bg = 0,
                                  int fg = 0xFFFF);

// A temporary directory removed with everything in it at destruction.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    std::string path;
};

// Reaps the child within `seconds`, its wait status in *status. Past that it is
// killed and false returned: the caller fails, naming what it waited for.
bool reap_within(pid_t pid, double seconds, int* status);
// A wait status in words: "exit status 3", "killed by signal 15 (Terminated)".
std::string describe_status(int status);

// The names in a directory, those starting with '.' left out.
std::vector<std::string> files_in(const std::string& path);

std::ostream& operator<<(std::ostream& out, const Push& p);

// The pixel rows of console glyph number glyph in the font in use, as hex.
std::string console_glyph_hex(int glyph);

class Console;
// A row of a console's view as its cells' glyphs show it ('.' for a blank,
// '?' for what is not printable ASCII), its first length cells.
std::string console_row_text(Console& console, int row, int length = 12);
// Every cell of a console's view (glyph, colours, underline), for comparing
// two readings of it.
std::vector<int> console_every_cell(Console& console);

// Whether done() came true within seconds, asked every 10 ms.
template <typename Done> bool within_seconds(int seconds, Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        usleep(10000);
    }
    return true;
}
