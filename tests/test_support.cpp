#include "test_support.h"
#include "console/console.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "console/console_glyphs.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "screen/terminal.h"
#include "input/touch.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

void setup_display(int term_size, bool with_keyboard) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL is started only when its video part is not running, so a test can call this again for
    // another font size.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        SDL_Init(SDL_INIT_VIDEO);
    sdl_active = true;
    set_geometry(term_size, with_keyboard);
    screen_surface = SDL_SetVideoMode(320, 240, 16, 0);
    if (text_surface != nullptr)
        SDL_FreeSurface(text_surface);
    // The masks give 5 red, 6 green and 5 blue bits, so pure green is 0x07E0.
    text_surface = SDL_CreateRGBSurface(0, 320, text_height, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (background_surface != nullptr)
        SDL_FreeSurface(background_surface);
    background_surface = nullptr;
    // Has to precede the next two calls: default_bg is both the colour key and the fill, which
    // makes a blank text layer wholly transparent.
    reset_terminal_state();
    SDL_SetColorKey(text_surface, SDL_SRCCOLORKEY, static_cast<Uint16>(default_bg));
    SDL_FillRect(text_surface, nullptr, static_cast<Uint16>(default_bg));
    SDL_FillRect(screen_surface, nullptr, 0);
}

void reset_terminal_state() {
    default_fg = current_fg = 0xffff;
    default_bg = current_bg = 0x0000;
    cursor_color = 0x07e0;
    reverse_video = 0;
    cursor_pos = saved_cursor_pos = 0;
    // No cell has index -1, so the cursor counts as drawn nowhere.
    cursor_drawn_at = -1;
    in_escape = 0;
    escape_state = Escape;
    csi_param1 = csi_param2 = 0;
}

void teardown_display() {
    // Puts SDL_UpdateRect back and drops the recorded entries, whose surface pointers would
    // outlive the surfaces freed below.
    record_pushes(false);
    if (text_surface != nullptr)
        SDL_FreeSurface(text_surface);
    if (background_surface != nullptr)
        SDL_FreeSurface(background_surface);
    text_surface = nullptr;
    background_surface = nullptr;
    // SDL owns the screen surface and frees it in SDL_Quit, so the pointer is only cleared here.
    screen_surface = nullptr;
    SDL_Quit();
    sdl_active = false;
}

// The surface stays owned by background_surface: the returned pointer is valid until the next call
// here, setup_display or teardown_display frees it.
SDL_Surface* install_background(Uint16 colour, int w, int h) {
    if (background_surface != nullptr)
        SDL_FreeSurface(background_surface);
    background_surface = SDL_CreateRGBSurface(0, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(background_surface, nullptr, colour);
    return background_surface;
}

Uint16 pixel_at(SDL_Surface* surface, int x, int y) {
    // Rows lie pitch bytes apart, which can be more than the width needs, so the row is found in
    // bytes and only then read as 16-bit pixels. The point must lie inside a 16-bit surface.
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    return reinterpret_cast<const Uint16*>(row)[x];
}

bool rect_is(SDL_Surface* surface, int x, int y, int w, int h, Uint16 colour) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            if (pixel_at(surface, xx, yy) != colour)
                return false;
    return true;
}

std::vector<Push>& pushes() {
    static std::vector<Push> all;
    return all;
}

static void SDLCALL record_push(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    pushes().push_back({surface, x, y, static_cast<int>(w), static_cast<int>(h)});
}

void record_pushes(bool on) {
    // The list is emptied when recording stops as well as when it starts, so a test has to read
    // pushes() before switching it off.
    pushes().clear();
    display_push = on ? record_push : SDL_UpdateRect;
}

std::ostream& operator<<(std::ostream& out, const Push& p) {
    return out << "(" << p.x << "," << p.y << " " << p.w << "x" << p.h << ")";
}

void feed(const std::string& bytes) {
    terminal_write(bytes.data(), static_cast<int>(bytes.size()));
}

std::string cell_picture(int row, int col, Uint16 fg, Uint16 bg, SDL_Surface* surface) {
    if (surface == nullptr)
        surface = text_surface;
    std::string out;
    for (int y = 0; y < cell_height; ++y) {
        if (y)
            out += '\n';
        for (int x = 0; x < cell_width; ++x) {
            // With 6x10 cells, row 2, column 3 starts at pixel (18, 20).
            Uint16 p = pixel_at(surface, col * cell_width + x, row * cell_height + y);
            out += p == fg ? '#' : p == bg ? '.' : '?';
        }
    }
    return out;
}

bool cell_shows(int row, int col, unsigned char ch, Uint16 fg, Uint16 bg, SDL_Surface* surface) {
    if (surface == nullptr)
        surface = text_surface;
    // A glyph takes cell_height bytes, one for each pixel row: in the 10-row font 'A' (65) starts
    // at byte 650.
    const unsigned char* glyph = font_table + ch * cell_height;
    for (int y = 0; y < cell_height; ++y)
        for (int x = 0; x < cell_width; ++x) {
            // The leftmost pixel is the top bit. A row byte of 0x88 sets x = 0 and x = 4, which
            // cell_picture would show as "#...#.".
            bool set = (glyph[y] << x) & 0x80;
            if (pixel_at(surface, col * cell_width + x, row * cell_height + y) != (set ? fg : bg))
                return false;
        }
    return true;
}

std::string text_in_row(int row, int from, int length, Uint16 fg, Uint16 bg, SDL_Surface* surface) {
    std::string text;
    for (int col = from; col < from + length; ++col) {
        char found = '?';
        // The lowest code wins where two glyphs look alike. A cell that really shows '?' also
        // gives '?', so the result cannot tell it from an unknown glyph.
        for (int ch = 32; ch < 127 && found == '?'; ++ch)
            if (cell_shows(row, col, static_cast<unsigned char>(ch), fg, bg, surface))
                found = static_cast<char>(ch);
        text += found;
    }
    return text;
}

const char* const letter_a_6x10 = "......\n"
                                  "..#...\n"
                                  ".#.#..\n"
                                  "#...#.\n"
                                  "#...#.\n"
                                  "#####.\n"
                                  "#...#.\n"
                                  "#...#.\n"
                                  "......\n"
                                  "......";

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so this must be a writable array. On failure the path
    // stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/dravilune-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made != nullptr ? made : "";
}

TempDir::~TempDir() {
    if (!path.empty()) {
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", path.c_str());
    }
}

void TempDir::write(const std::string& name, const std::string& content) const {
    FILE* f = fopen(file(name).c_str(), "wb");
    if (f != nullptr) {
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
}

std::vector<std::string> files_in(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // A directory that cannot be opened gives the same empty list as an empty one.
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

bool reap_within(pid_t pid, double seconds, int* status) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(seconds));
    for (;;) {
        // WNOHANG makes waitpid return 0 while the child still runs, so the loop polls about every
        // 5 ms. An interrupted call goes on to the deadline check and is tried again.
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid)
            return true;
        if (done == -1 && errno != EINTR) {
            *status = -1;
            // There is no child to wait for. This counts as finished, and the -1 lets
            // describe_status say so.
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught, so the blocking wait that follows ends and leaves no
            // zombie.
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string describe_status(int status) {
    if (status == -1)
        return "no such child";
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "wait status " + std::to_string(status);
}

std::string console_glyph_hex(int glyph) {
    const unsigned char* rows = console_glyph_rows(glyph);
    std::string hex;
    for (int r = 0; r < cell_height; ++r) {
        char byte[3];
        // Two digits and the terminator fill the three bytes; a 10-row glyph gives 20 digits.
        snprintf(byte, sizeof byte, "%02x", rows[r]);
        hex += byte;
    }
    return hex;
}

void touch_steps(const std::vector<TouchStep>& steps) {
    for (const TouchStep& s : steps) {
        if (s.kind == 'p')
            touch_press(s.x, s.y, s.ms);
        else if (s.kind == 'm')
            touch_move(s.x, s.y, s.ms);
        else if (s.kind == 'r')
            touch_release(s.ms);
        else
            touch_update(s.ms);
    }
}

VornaSection* build_grid_keyboard(std::vector<std::unique_ptr<VornaKey>>& keys, int bg, int fg) {
    keyboard = new VornaKeyboard(3);
    build_modifier_section();
    VornaSection* section = new VornaSection(3, 5, true);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            // The buttons get raw pointers while the caller's vector owns the keys, so the vector
            // has to outlive the keyboard. Growing the vector moves the unique_ptrs, not the keys
            // they point to.
            keys.emplace_back(new VornaKey(std::to_string(r) + "," + std::to_string(c), "k"));
            section->AddButton(
                new VornaButton(screen_surface, 21 + r, 5 + c, keys.back().get(), bg, fg), r, c);
        }
    keyboard->AddSection(1, section);
    return section;
}

std::string console_row_text(Console& console, int row, int length) {
    std::string out;
    for (int c = 0; c < length; ++c) {
        int g = console.cell(row, c).glyph;
        out += g == 32 ? '.' : (g > 32 && g < 127) ? static_cast<char>(g) : '?';
    }
    return out;
}

std::vector<int> console_every_cell(Console& console) {
    std::vector<int> cells;
    for (int r = 0; r < console.rows(); ++r)
        for (int c = 0; c < console.cols(); ++c) {
            ConsoleCell cell = console.cell(r, c);
            cells.insert(cells.end(), {cell.glyph, cell.fg, cell.bg, cell.underline ? 1 : 0});
        }
    return cells;
}
