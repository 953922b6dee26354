// The main loop's traffic on the master and the display's connection.
#include "main_loop_io.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>

#include "display/display.h"
#include "emulation/emulation.h"
#include "input/event_queue.h"
#include "input/input.h"
#include "shell/pty.h"
#include "sessions/sessions.h"
#include "shell/stop_signals.h"

// The descriptor of the X connection that SDL reads its events from; -1 without one.
static int display_input_fd() {
#if defined(SDL_VIDEO_DRIVER_X11)
    static int fd = -2;
    if (fd == -2) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        fd = -1;
        if (SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11 &&
            info.info.x11.display != nullptr)
            fd = ConnectionNumber(info.info.x11.display);
    }
    return fd;
#else
    return -1;
#endif
}

// Whether the master has output ready to be read, without waiting.
static bool master_has_output(int master) {
    struct pollfd p = {master, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// A read or write result that is worth retrying at once.
static bool transient_failure(ssize_t n) {
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

bool wait_for_io(LoopState& state, struct timeval wait, Ready* ready) {
    int display_fd = -1;
    if (terminal_emulation.wake_on_display_input && sdl_active) {
        // Events SDL has already taken from the connection leave it unreadable.
        dispatch_events();
        display_fd = display_input_fd();
    }
    const int master = state.shell->master();
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    if (!state.master_failed) {
        FD_SET(master, &readable);
        if (!state.shell->pending().empty())
            FD_SET(master, &writable);
    }
    if (display_fd >= 0)
        FD_SET(display_fd, &readable);
    int top = (display_fd > master ? display_fd : master) + 1;
    if (display_update_unshown() || terminal_drawing_held()) {
        // What this pass drew is shown before the loop waits.
        fd_set r = readable, w = writable;
        struct timeval now_only = {0, 0};
        bool quiet = select(top, &r, &w, nullptr, &now_only) == 0;
        terminal_show(!quiet);
        if (quiet)
            display_show();
    }
    // The hidden sessions' masters are read as they have output, never drawn.
    if (state.sessions != nullptr)
        state.sessions->add_to_wait(&readable, &writable, &top);
    const int shown_before = state.sessions != nullptr ? state.sessions->shown() : 0;
    int result = stop_signals_select(top, &readable, &writable, &wait);
    if (!shell_left(state))
        exit(0);
    if (stop_requested())
        quit_program();
    if (result == -1 && errno == EINTR)
        return false; // another signal: the next pass sees to it
    if (result == -1) {
        perror("select()");
        sleep(1);
        return false;
    }
    if (result == 0)
        return false;
    // Another session shown: what was found is of masters changed or closed.
    if (state.sessions != nullptr && state.sessions->shown() != shown_before)
        return false;
    ready->readable = readable;
    ready->writable = writable;
    ready->display_readable = display_fd >= 0 && FD_ISSET(display_fd, &readable);
    ready->master_readable = FD_ISSET(master, &readable) != 0;
    ready->master_writable = FD_ISSET(master, &writable) != 0;
    return true;
}

void read_master(LoopState& state) {
    static std::vector<char> buffer;
    const size_t read_limit = terminal_emulation.read_limit;
    if (buffer.size() < read_limit)
        buffer.resize(read_limit);
    // An emulation that holds its drawing back takes each read at once: the
    // kernel fills the pseudo-terminal again while it parses.
    bool each_read = terminal_holds_drawing();
    size_t got = 0, written = 0;
    ssize_t n = 0;
    while (got < read_limit) {
        n = read(state.shell->master(), buffer.data() + got, read_limit - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (each_read) {
            terminal_write(buffer.data() + written, static_cast<int>(got - written));
            written = got;
        }
    }
    if (got > written)
        terminal_write(buffer.data() + written, static_cast<int>(got - written));
    if (got > 0) {
        // Shown in this pass when nothing more waits, else once a frame.
        if (terminal_drawing_held())
            terminal_show(master_has_output(state.shell->master()));
    } else if (!transient_failure(n)) {
        state.master_failed = true;
    }
}

void write_master(LoopState& state) {
    ssize_t n = state.shell->write_pending();
    if (n <= 0 && !transient_failure(n))
        state.master_failed = true;
}

bool shell_left(LoopState& state) {
    return state.sessions != nullptr ? state.sessions->settle_ends() : !state.shell->ended();
}
