// What the console's frames cost the program on our SDL 1.2's Wayland driver
// beside its framebuffer driver, in the program's own CPU time per byte of
// text shown: each frame's drawing and push on CLOCK_THREAD_CPUTIME_ID (the
// clock's own cost taken off), so that neither the compositor's time nor the
// time waited for it counts. One process, linked against the patched static
// SDL with both drivers; rounds of each driver in turn, the median of each.
// - fbcon on a stand-in /dev/fb0 (open and ioctl wrapped at link time: a
//   memfd for its memory, the ioctls SDL's fbcon asks for a 320x240 RGB565
//   panel), where the program's surface is the panel's memory;
// - wayland against the stand-in compositor (tests/sdl/stand_in_compositor.c,
//   started here, which releases each buffer and answers each frame callback
//   at once, or a second one that holds the buffer shown until the next, as
//   compositors that show it do), in buffers of RGB565 and of XRGB8888
//   (SDL_WAYLAND_FORMAT). After
//   each push the program waits for the compositor's answer (wl_display_connect
//   wrapped to know the driver's connection), so that every frame is attached
//   and none merged into the next: the most the driver can be asked.
// The frames, on 320x240 of 6x8 glyphs (53 columns, 30 rows):
// - "screenful": every row drawn anew and the whole screen pushed (text that
//   comes faster than it is shown: 30 lines a frame);
// - "line": the text scrolled by a row, a new row drawn, the whole screen
//   pushed (a line a frame);
// - "key": one glyph and the cursor after it drawn, their two cells pushed
//   (an echoed key a frame).
// It prints a table of nanoseconds per byte and each Wayland figure as a
// multiple of fbcon's; it measures and never fails on a figure.
// Usage: sdl_push_bench STAND_IN_COMPOSITOR [ROUNDS]
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <wayland-client.h>

#include "stand_in_fb.h"

namespace {

const int width = fb_w, height = fb_h, cell_w = 6, cell_h = 8;
const int columns = width / cell_w, rows = height / cell_h;

// The stand-in panel: a memfd, its file told by inode.
int fb_memfd = -1;
struct stat fb_file;

bool is_fb(int fd) {
    return fb_memfd >= 0 && same_file(fd, fb_file);
}

wl_display* connection = nullptr; // the driver's last

} // namespace

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" wl_display* __real_wl_display_connect(const char* name);

extern "C" wl_display* __wrap_wl_display_connect(const char* name) {
    connection = __real_wl_display_connect(name);
    return connection;
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (std::strcmp(path, "/dev/fb0") == 0)
        return dup(fb_memfd);
    // No console, DRM card or input device of this machine is reached.
    if (std::strncmp(path, "/dev/tty", 8) == 0 || std::strncmp(path, "/dev/vc/", 8) == 0 ||
        std::strncmp(path, "/dev/dri/", 9) == 0 || std::strncmp(path, "/dev/input/", 11) == 0) {
        errno = EACCES;
        return -1;
    }
    return __real_open(path, flags, mode);
}

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return is_fb(fd) ? fb_ioctl(request, arg) : __real_ioctl(fd, request, arg);
}

namespace {

// A font of 6x8 glyphs, each row's bits 5..0 from left to right.
unsigned char font[256][cell_h];

void make_font() {
    unsigned seed = 12345;
    for (auto& glyph : font)
        for (unsigned char& row : glyph) {
            seed = seed * 1103515245u + 12345u;
            row = static_cast<unsigned char>((seed >> 16) & 0x3F);
        }
}

// A glyph written into the screen at a cell, as a console writes its text
// over its colours.
void draw_glyph(SDL_Surface* screen, int column, int row, unsigned char c, Uint16 on, Uint16 off) {
    for (int y = 0; y < cell_h; ++y) {
        Uint16* px = reinterpret_cast<Uint16*>(static_cast<Uint8*>(screen->pixels) +
                                               (row * cell_h + y) * screen->pitch) +
                     column * cell_w;
        unsigned bits = font[c][y];
        for (int x = 0; x < cell_w; ++x)
            px[x] = (bits & (0x20u >> x)) ? on : off;
    }
}

// The text: printable ASCII, line after line.
unsigned char text_at(long i) {
    return static_cast<unsigned char>(' ' + i % 95);
}

struct Console {
    SDL_Surface* screen;
    long shown = 0; // bytes
    int column = 0, row = 0;

    void draw_row(int at) {
        for (int c = 0; c < columns; ++c)
            draw_glyph(screen, c, at, text_at(shown + c), 0xFFFF, 0x0010);
        shown += columns + 1; // and its newline
    }
    void screenful() {
        for (int r = 0; r < rows; ++r)
            draw_row(r);
        SDL_UpdateRect(screen, 0, 0, 0, 0);
    }
    void line() {
        Uint8* p = static_cast<Uint8*>(screen->pixels);
        std::memmove(p, p + cell_h * screen->pitch, (height - cell_h) * screen->pitch);
        draw_row(rows - 1);
        SDL_UpdateRect(screen, 0, 0, 0, 0);
    }
    void key() {
        draw_glyph(screen, column, row, text_at(shown++), 0xFFFF, 0x0010);
        SDL_Rect cells[2] = {{static_cast<Sint16>(column * cell_w),
                              static_cast<Sint16>(row * cell_h), cell_w, cell_h},
                             {0, 0, cell_w, cell_h}};
        if (++column == columns) {
            column = 0;
            row = (row + 1) % rows;
        }
        draw_glyph(screen, column, row, 0, 0x0010, 0xFFFF); // the cursor
        cells[1].x = static_cast<Sint16>(column * cell_w);
        cells[1].y = static_cast<Sint16>(row * cell_h);
        SDL_UpdateRects(screen, 2, cells);
    }
};

struct Workload {
    const char* name;
    const char* says;
    void (Console::*frame)();
    int frames; // a round
};
const Workload workloads[] = {
    {"screenful", "30 rows drawn, the whole screen pushed", &Console::screenful, 60},
    {"line", "scrolled a row, a row drawn, the whole screen pushed", &Console::line, 300},
    {"key", "a glyph and the cursor drawn, their two cells pushed", &Console::key, 600},
};
const int nworkloads = sizeof workloads / sizeof workloads[0];

struct Driver {
    const char* name;
    const char* videodriver;
    const char* format; // SDL_WAYLAND_FORMAT, or none
    bool held;          // against the compositor that holds the buffer shown
};
const Driver drivers[] = {
    {"fbcon", "fbcon", nullptr, false},
    {"wayland, RGB565", "wayland", nullptr, false},
    {"wayland, XRGB8888", "wayland", "xrgb8888", false},
    {"wayland, RGB565, buffer held", "wayland", nullptr, true},
    {"wayland, XRGB8888, buffer held", "wayland", "xrgb8888", true},
};
const int ndrivers = sizeof drivers / sizeof drivers[0];

// A stand-in compositor in a runtime folder of its own; what it counts comes
// through a pipe.
struct Compositor {
    pid_t pid = -1;
    FILE* counted = nullptr;
    std::string socket;

    bool start(const char* program, const char* rt, const char* name, bool hold) {
        int out[2];
        if (pipe(out) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            setenv("XDG_RUNTIME_DIR", rt, 1);
            execl(program, program, name, "--rgb565", "--count", hold ? "--hold" : nullptr,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        counted = fdopen(out[0], "r");
        socket = std::string(rt) + "/" + name;
        for (int i = 0; i < 500 && access(socket.c_str(), F_OK) != 0; ++i)
            usleep(10000);
        return access(socket.c_str(), F_OK) == 0;
    }
    // The buffers attached by its last client.
    long commits() {
        long n = 0;
        char line[64];
        while (std::fgets(line, sizeof line, counted) &&
               std::sscanf(line, "commits %ld", &n) != 1) {
        }
        return n;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (counted)
            std::fclose(counted);
        unlink(socket.c_str());
        unlink((socket + ".lock").c_str());
    }
};

double thread_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// Between two frames, on the Wayland driver, until the compositor has
// answered the last push (read by the next push, as the program's next frame
// reads it); not counted, as the program's own waits between its frames are
// not (fbcon has nothing to wait for).
void wait_between_frames(bool wayland) {
    if (!wayland || connection == nullptr)
        return;
    pollfd p = {wl_display_get_fd(connection), POLLIN, 0};
    poll(&p, 1, 1000);
}

// What reading the clock twice costs, taken off each frame's figure.
double clock_cost() {
    std::vector<double> pairs;
    for (int i = 0; i < 1001; ++i) {
        double a = thread_ns();
        pairs.push_back(thread_ns() - a);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs[pairs.size() / 2];
}
double clock_pair_ns = 0;

// One round of a driver: each workload's CPU nanoseconds per byte, or an
// empty list where the driver did not start. Pushes counts the frames.
std::vector<double> round_of(const Driver& d, long& pushes) {
    setenv("SDL_VIDEODRIVER", d.videodriver, 1);
    if (d.format)
        setenv("SDL_WAYLAND_FORMAT", d.format, 1);
    else
        unsetenv("SDL_WAYLAND_FORMAT");
    connection = nullptr;
    std::vector<double> per_byte;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: SDL_Init: %s\n", d.name, SDL_GetError());
        return per_byte;
    }
    SDL_Surface* screen = SDL_SetVideoMode(width, height, 16, SDL_SWSURFACE | SDL_FULLSCREEN);
    char name[32] = "";
    if (!screen || std::strcmp(SDL_VideoDriverName(name, sizeof name), d.videodriver) != 0) {
        std::fprintf(stderr, "%s: no video mode (%s, driver %s)\n", d.name, SDL_GetError(), name);
        SDL_Quit();
        return per_byte;
    }
    bool wayland = std::strcmp(d.videodriver, "wayland") == 0;
    Console console{screen};
    pushes = 1; // the driver's first, black picture
    for (const Workload& w : workloads) {
        // A few frames first, to settle the buffers and the caches.
        for (int i = 0; i < 10; ++i) {
            (console.*w.frame)();
            wait_between_frames(wayland);
        }
        long shown = console.shown;
        double spent = 0;
        for (int i = 0; i < w.frames; ++i) {
            double start = thread_ns();
            (console.*w.frame)();
            spent += thread_ns() - start - clock_pair_ns;
            wait_between_frames(wayland);
        }
        per_byte.push_back(spent / static_cast<double>(console.shown - shown));
        pushes += w.frames + 10;
    }
    SDL_Quit();
    return per_byte;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s STAND_IN_COMPOSITOR [ROUNDS]\n", argv[0]);
        return 2;
    }
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    make_font();
    clock_pair_ns = clock_cost();
    fb_memfd = memfd_create("fb0", MFD_CLOEXEC);
    if (fb_memfd < 0 || ftruncate(fb_memfd, width * height * 2) != 0 ||
        fstat(fb_memfd, &fb_file) != 0) {
        std::perror("the stand-in framebuffer");
        return 1;
    }
    setenv("SDL_NOMOUSE", "1", 1);

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravilune-push-bench-XXXXXX";
    char* rt = &folder[0];
    if (!mkdtemp(rt)) {
        std::perror("mkdtemp");
        return 1;
    }
    Compositor compositors[2]; // releasing at once, holding
    bool ok = compositors[0].start(argv[1], rt, "bench", false) &&
              compositors[1].start(argv[1], rt, "bench-held", true);
    if (!ok)
        std::fprintf(stderr, "The stand-in compositor did not start\n");
    unsetenv("XDG_RUNTIME_DIR");

    std::vector<double> figures[ndrivers][nworkloads];
    long pushed = 0, attached = 0;
    for (int r = 0; r < rounds && ok; ++r) {
        for (int d = 0; d < ndrivers && ok; ++d) {
            Compositor& c = compositors[drivers[d].held ? 1 : 0];
            setenv("WAYLAND_DISPLAY", c.socket.c_str(), 1);
            long pushes = 0;
            std::vector<double> per_byte = round_of(drivers[d], pushes);
            ok = per_byte.size() == static_cast<size_t>(nworkloads);
            for (int w = 0; ok && w < nworkloads; ++w)
                figures[d][w].push_back(per_byte[w]);
            if (ok && std::strcmp(drivers[d].videodriver, "wayland") == 0) {
                pushed += pushes;
                attached += c.commits();
            }
        }
    }
    for (Compositor& c : compositors)
        c.stop();
    rmdir(rt);
    if (!ok) {
        std::fprintf(stderr, "The push benchmark could not measure\n");
        return 1;
    }

    std::printf("CPU time of the program per byte of console text shown, 320x240 in 6x8 glyphs "
                "(median of %d rounds), and as a multiple of fbcon's; the frames:\n",
                rounds);
    for (const Workload& w : workloads) {
        int bytes = w.frame == &Console::key    ? 1
                    : w.frame == &Console::line ? columns + 1
                                                : rows * (columns + 1);
        std::printf("- %s: %s, %d byte%s a frame\n", w.name, w.says, bytes, bytes == 1 ? "" : "s");
    }
    std::printf("\n| driver |");
    for (const Workload& w : workloads)
        std::printf(" %s ns/byte | × fbcon |", w.name);
    std::printf("\n|---|");
    for (int w = 0; w < nworkloads; ++w)
        std::printf("---|---|");
    std::printf("\n");
    for (int d = 0; d < ndrivers; ++d) {
        std::printf("| %s |", drivers[d].name);
        for (int w = 0; w < nworkloads; ++w) {
            double m = median(figures[d][w]);
            std::printf(" %.1f | %.2f |", m, m / median(figures[0][w]));
        }
        std::printf("\n");
    }
    std::printf("Wayland: %ld buffers attached for %ld pushes (the compositor's count); "
                "the clock read twice: %.0f ns, taken off each frame\n",
                attached, pushed, clock_pair_ns);
    return 0;
}
