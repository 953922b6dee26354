// Sessions kept side by side: their slots, their switching, their hidden
// traffic and their ends.
#include "sessions/sessions.h"

#include <cerrno>
#include <string>
#include <cstdio>
#include <unistd.h>

#include "display/window_title.h"
#include "emulation/emulation.h"
#include "screen/terminal.h"
#include "shell/shell_leftover.h"

namespace {

// Bytes a hidden session's read takes at most, as the shown one's.
const size_t hidden_read_limit = 64 * 1024;

bool transient(ssize_t n) {
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

} // namespace

Sessions::Sessions(int count, const ShellDescription& shell_description, int scrollback, int frame)
    : slots(static_cast<size_t>(count < 1 ? 1 : count)), description(shell_description),
      scrollback_lines(scrollback), frame_ms(frame) {
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].owner = this;
        slots[i].index = static_cast<int>(i);
    }
    Slot& first = slots.front();
    first.used = true;
    first.console = console_shown();
    if (first.console != nullptr) {
        first.console->set_output(output_of(first));
        first.bells_seen = first.console->bells();
    }
}

Sessions::~Sessions() {
    // The first session shown again, the shells as they were.
    if (shown_slot != 0 && slots.front().used && slots.front().own_console == nullptr)
        switch_to(0);
    if (shown_slot == 0 && slots.front().own_console == nullptr) {
        if (Console* first = slots.front().console)
            first->set_output(shell_output());
        console_show_instead(nullptr);
    }
}

void Sessions::send_to(void* user, const char* bytes, size_t length) {
    Slot& slot = *static_cast<Slot*>(user);
    slot.owner->shell(slot.index).send(bytes, length);
}

ConsoleOutput Sessions::output_of(Slot& slot) {
    return ConsoleOutput{send_to, &slot};
}

bool Sessions::in_use(int slot) const {
    return slot >= 0 && slot < count() && slots[static_cast<size_t>(slot)].used;
}

int Sessions::used() const {
    int n = 0;
    for (const Slot& s : slots)
        n += s.used ? 1 : 0;
    return n;
}

Shell& Sessions::shell(int slot) {
    if (slot == shown_slot)
        return Shell::shown();
    Slot& s = slots[static_cast<size_t>(slot)];
    if (!s.own_shell)
        s.own_shell.reset(new Shell());
    return *s.own_shell;
}

Console& Sessions::console(int slot) {
    return *slots[static_cast<size_t>(slot)].console;
}

bool Sessions::rang(int slot) const {
    const Slot& s = slots[static_cast<size_t>(slot)];
    return s.used && s.console != nullptr && s.console->bells() != s.bells_seen;
}

std::string Sessions::name(int slot) const {
    const Slot& s = slots[static_cast<size_t>(slot)];
    if (!s.used || s.console == nullptr)
        return "";
    if (!s.console->title().empty())
        return s.console->title();
    const Shell& sh = slot == shown_slot ? Shell::shown() : *s.own_shell;
    pid_t group = sh.master() >= 0 ? tcgetpgrp(sh.master()) : -1;
    std::string program;
    if (group > 0) {
        std::string path = "/proc/" + std::to_string(group) + "/comm";
        if (FILE* f = fopen(path.c_str(), "r")) {
            char line[64] = "";
            if (fgets(line, sizeof line, f) != nullptr)
                program = line;
            fclose(f);
        }
    }
    while (!program.empty() && (program.back() == '\n' || program.back() == '\r'))
        program.pop_back();
    return program.empty() ? "shell" : program;
}

// A slot not in use made one: its console, hidden, and its shell started.
bool Sessions::start(Slot& slot) {
    std::unique_ptr<Console> console(
        new Console(scrollback_lines, frame_ms, false, output_of(slot)));
    std::unique_ptr<Shell> shell(new Shell());
    ShellDescription d = description;
    d.rows = term_rows;
    d.cols = term_cols;
    if (!shell->start(d))
        return false;
    slot.own_console = std::move(console);
    slot.console = slot.own_console.get();
    slot.own_shell = std::move(shell);
    slot.used = true;
    slot.unseen = false;
    slot.failed = false;
    slot.cornered = false;
    slot.bells_seen = 0;
    return true;
}

// The shown session hidden and slot (in use) shown in its place.
void Sessions::switch_to(int slot) {
    if (slot == shown_slot)
        return;
    Slot& from = slots[static_cast<size_t>(shown_slot)];
    Slot& to = slots[static_cast<size_t>(slot)];
    if (from.console != nullptr)
        from.console->hide();
    from.own_shell.reset(new Shell());
    from.own_shell->swap(Shell::shown());
    Shell::shown().swap(*to.own_shell);
    to.own_shell.reset();
    shown_slot = slot;
    Console& console = *to.console;
    // The text screen may have changed its size while it was hidden.
    if (console.rows() != term_rows || console.cols() != term_cols)
        console.resize(term_rows, term_cols);
    if (Shell::shown().size().ws_row != term_rows || Shell::shown().size().ws_col != term_cols)
        Shell::shown().resize(term_rows, term_cols);
    console.show();
    // A console whose program gave no title leaves the window none of another's.
    if (console.title().empty())
        window_title_set("");
    console_show_instead(&console);
    to.unseen = false;
    to.cornered = false;
    to.bells_seen = console.bells();
    to.failed = false;
}

bool Sessions::show(int slot) {
    if (slot < 0 || slot >= count())
        return false;
    Slot& s = slots[static_cast<size_t>(slot)];
    if (!s.used && !start(s))
        return false;
    switch_to(slot);
    return true;
}

int Sessions::next_used(int from, int direction) const {
    int n = count();
    for (int k = 1; k < n; ++k) {
        int i = ((from + direction * k) % n + n) % n;
        if (slots[static_cast<size_t>(i)].used)
            return i;
    }
    return from;
}

void Sessions::step(int direction) {
    switch_to(next_used(shown_slot, direction < 0 ? -1 : 1));
}

// A slot, hidden, out of use: its shell and console gone (the running
// console stays, hidden, for the program's end).
void Sessions::drop(Slot& slot) {
    slot.own_shell.reset();
    slot.own_console.reset();
    slot.console = nullptr;
    slot.used = false;
    slot.unseen = false;
    slot.failed = false;
}

void Sessions::close(int slot) {
    if (!in_use(slot) || used() < 2)
        return;
    if (slot == shown_slot)
        switch_to(next_used(shown_slot, 1));
    drop(slots[static_cast<size_t>(slot)]);
}

void Sessions::add_to_wait(fd_set* readable, fd_set* writable, int* top) const {
    for (const Slot& s : slots) {
        if (!s.used || s.index == shown_slot || s.failed || !s.own_shell)
            continue;
        int fd = s.own_shell->master();
        if (fd < 0)
            continue;
        FD_SET(fd, readable);
        if (!s.own_shell->pending().empty())
            FD_SET(fd, writable);
        if (fd + 1 > *top)
            *top = fd + 1;
    }
}

void Sessions::read_hidden(Slot& slot) {
    static std::vector<char> buffer(hidden_read_limit);
    Shell& sh = *slot.own_shell;
    size_t got = 0;
    ssize_t n = 0;
    while (got < hidden_read_limit) {
        n = read(sh.master(), buffer.data() + got, hidden_read_limit - got);
        if (n <= 0)
            break;
        slot.console->write(buffer.data() + got, static_cast<int>(n));
        got += static_cast<size_t>(n);
    }
    if (got > 0) {
        slot.unseen = true;
        mark_in_corner(slot);
    } else if (!transient(n)) {
        slot.failed = true;
    }
}

void Sessions::mark_in_corner(Slot& slot) {
    if (slot.cornered || !display_live() || term_cols < 1)
        return;
    slot.cornered = true;
    draw_glyph(screen_surface, background_surface, text_surface, 0, term_cols - 1,
               static_cast<unsigned char>('1' + slot.index), default_bg, default_fg, 1);
}

void Sessions::serve_hidden(const fd_set& readable, const fd_set& writable) {
    for (Slot& s : slots) {
        if (!s.used || s.index == shown_slot || s.failed || !s.own_shell)
            continue;
        int fd = s.own_shell->master();
        if (fd < 0)
            continue;
        if (FD_ISSET(fd, &readable))
            read_hidden(s);
        if (!s.failed && FD_ISSET(fd, &writable)) {
            ssize_t n = s.own_shell->write_pending();
            if (n <= 0 && !transient(n))
                s.failed = true;
        }
    }
}

void Sessions::tick() {
    for (Slot& s : slots)
        s.failed = false;
}

bool Sessions::settle_ends() {
    for (Slot& s : slots)
        if (s.used && s.index != shown_slot && s.own_shell && s.own_shell->ended())
            drop(s);
    if (!Shell::shown().ended())
        return true;
    if (used() < 2)
        return false;
    int ended = shown_slot;
    // Its last lines drawn before the next one takes the screen.
    if (Shell::shown().master() >= 0) {
        std::string left = read_what_the_shell_left(Shell::shown().master(), leftover_budget_ms,
                                                    leftover_bytes_most);
        terminal_write(left.data(), static_cast<int>(left.size()));
        terminal_show(false);
    }
    switch_to(next_used(ended, 1));
    drop(slots[static_cast<size_t>(ended)]);
    return true;
}
