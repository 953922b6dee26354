// The program as main() runs it, on whatever video driver SDL is given, with
// a control channel for a test: commands are read from descriptor 3 between
// passes of the main loop, answers written to descriptor 4.
//   down SYM UNICODE MOD   a key pressed, as SDL's keyboard reports it
//   up SYM UNICODE MOD     and released
//   dump PATH              the video surface written twice, to PATH.0 with
//                          the cursor erased and to PATH.1 with it drawn
//                          (the blink then left as it was); answers
//                          "dumped W H BPP"
// With FB_REFERENCE_LAST set to a path, every push of the exit sequence
// writes the video surface there as it is, so that the file ends up holding
// the last picture before SDL shuts down.
// A dump is W*H pixels of BPP/8 bytes each, rows top to bottom, native order.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

#include <SDL.h>

#include "app.h"
#include "display/display.h"
#include "shell/pty.h"
#include "shell/stop_signals.h"
#include "screen/terminal.h"

static void hold_before_libraries(int, char**, char**) {
    hold_stop_signals();
}
using preinit_function = void (*)(int, char**, char**);
__attribute__((section(".preinit_array"), used)) static const preinit_function preinit_hold =
    hold_before_libraries;

static const int command_fd = 3;
static const int answer_fd = 4;
static std::string command_buffer;
static const char* last_path = nullptr;
static void(SDLCALL* program_push)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32) = nullptr;

static bool write_surface(const char* path) {
    SDL_Surface* video = SDL_GetVideoSurface();
    if (video == nullptr)
        return false;
    FILE* f = fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = SDL_LockSurface(video) == 0;
    if (ok) {
        const size_t row = static_cast<size_t>(video->w) * video->format->BytesPerPixel;
        const char* pixels = static_cast<const char*>(video->pixels);
        for (int y = 0; ok && y < video->h; ++y)
            ok = fwrite(pixels + static_cast<size_t>(y) * video->pitch, 1, row, f) == row;
        SDL_UnlockSurface(video);
    }
    return fclose(f) == 0 && ok;
}

static void answer(const std::string& text) {
    std::string line = text + "\n";
    if (write(answer_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        exit(3);
}

static void SDLCALL push_and_keep(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    program_push(surface, x, y, w, h);
    if (shell_ended && last_path != nullptr)
        write_surface(last_path);
}

static void push_key(Uint8 type, const char* args) {
    unsigned sym = 0, unicode = 0, mod = 0;
    if (sscanf(args, "%u %u %u", &sym, &unicode, &mod) != 3) {
        answer("error: key needs SYM UNICODE MOD");
        return;
    }
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = static_cast<SDLKey>(sym);
    event.key.keysym.unicode = static_cast<Uint16>(unicode);
    event.key.keysym.mod = static_cast<SDLMod>(mod);
    answer(SDL_PushEvent(&event) == 0 ? "ok" : "error: the event queue is full");
}

static void dump(const char* path) {
    const bool drawn = cursor_drawn_at >= 0;
    std::string base(path);
    erase_cursor();
    bool ok = write_surface((base + ".0").c_str());
    draw_cursor();
    ok = write_surface((base + ".1").c_str()) && ok;
    if (!drawn)
        erase_cursor();
    SDL_Surface* video = SDL_GetVideoSurface();
    if (!ok || video == nullptr) {
        answer(std::string("error: cannot write ") + path + ": " + strerror(errno));
        return;
    }
    answer("dumped " + std::to_string(video->w) + " " + std::to_string(video->h) + " " +
           std::to_string(video->format->BitsPerPixel));
}

static void run_command(const std::string& line) {
    if (line.compare(0, 5, "down ") == 0)
        push_key(SDL_KEYDOWN, line.c_str() + 5);
    else if (line.compare(0, 3, "up ") == 0)
        push_key(SDL_KEYUP, line.c_str() + 3);
    else if (line.compare(0, 5, "dump ") == 0)
        dump(line.c_str() + 5);
    else
        answer("error: unknown command " + line);
}

static void serve_commands() {
    for (;;) {
        struct pollfd p = {command_fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0)
            return;
        char chunk[512];
        ssize_t n = read(command_fd, chunk, sizeof chunk);
        if (n <= 0)
            exit(2); // the test is gone
        command_buffer.append(chunk, static_cast<size_t>(n));
        size_t end;
        while ((end = command_buffer.find('\n')) != std::string::npos) {
            run_command(command_buffer.substr(0, end));
            command_buffer.erase(0, end + 1);
        }
    }
}

int main(int argc, char** argv) {
    // Neither the shell nor what it runs gets the channel.
    for (int fd : {command_fd, answer_fd}) {
        if (fcntl(fd, F_SETFD, FD_CLOEXEC) == -1) {
            fprintf(stderr, "descriptor %d is not open: %s\n", fd, strerror(errno));
            return 2;
        }
    }
    last_path = getenv("FB_REFERENCE_LAST");
    LoopState state = start_program_from_args(argc, argv);
    // The push the program chose once its video mode is set.
    program_push = display_push;
    display_push = push_and_keep;
    for (;;) {
        serve_commands();
        main_loop_pass(state);
    }
}
