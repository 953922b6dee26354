// Several shells kept side by side, each with a console of its own: one shown
// and drawn, the others fed their output as it comes without drawing. The
// shown one's shell is Shell::shown() (whose fields are the shown shell's
// globals) and its console is console_shown(); switching exchanges the shells'
// fields and hides one console, shows the other.
#pragma once

#include <memory>
#include <string>
#include <sys/select.h>
#include <vector>

#include "console/console.h"
#include "shell/shell.h"

class Sessions {
  public:
    // count slots (1 to 9); the first is the shell and the console running
    // already (Shell::shown(), console_shown()). A slot's shell starts the
    // first time it is shown, from description at the text screen's size;
    // its console keeps scrollback_lines and paces its frames by frame_ms.
    Sessions(int count, const ShellDescription& description, int scrollback_lines, int frame_ms);
    ~Sessions();
    Sessions(const Sessions&) = delete;
    Sessions& operator=(const Sessions&) = delete;

    int count() const { return static_cast<int>(slots.size()); }
    int shown() const { return shown_slot; }
    bool in_use(int slot) const;
    // Slots in use.
    int used() const;
    Shell& shell(int slot);
    Console& console(int slot);
    // Since it was last shown: whether it rang, whether output came.
    bool rang(int slot) const;
    bool unseen(int slot) const { return slots[static_cast<size_t>(slot)].unseen; }
    // What the list names it by: the title its program gave, else its shell's path.
    std::string name(int slot) const;

    // Shows slot, its shell started first when it is not in use; false when
    // the slot is out of range or its shell cannot start.
    bool show(int slot);
    // The next slot in use after the shown one (direction 1) or before it (-1), wrapping.
    void step(int direction);
    // Ends slot's session: its shell is killed, its console goes; the shown
    // one's next one is shown. Not the last one in use.
    void close(int slot);

    // The hidden sessions' masters in the wait: readable always, writable
    // while bytes wait for them.
    void add_to_wait(fd_set* readable, fd_set* writable, int* top) const;
    // The hidden sessions' traffic the wait found ready. The first output or
    // bell of a hidden one shows its number, reversed, in the top right
    // corner, once: until drawing there covers it.
    void serve_hidden(const fd_set& readable, const fd_set& writable);
    // A tick: the masters that failed are watched again.
    void tick();
    // Closes those whose shell has ended; the shown one's last output is drawn
    // first and the next one shown. False when none is left: the shown shell
    // has ended and the exit sequence is to run.
    bool settle_ends();

  private:
    struct Slot {
        Sessions* owner = nullptr;
        int index = 0;
        bool used = false;
        // Its shell while hidden; null while shown or not in use.
        std::unique_ptr<Shell> own_shell;
        // Its console, but for the running one; console points to the one it has.
        std::unique_ptr<Console> own_console;
        Console* console = nullptr;
        unsigned long bells_seen = 0;
        bool unseen = false;
        bool failed = false;
        // Its number was shown in the corner since it was last shown.
        bool cornered = false;
    };
    static void send_to(void* user, const char* bytes, size_t length);
    ConsoleOutput output_of(Slot& slot);
    bool start(Slot& slot);
    void switch_to(int slot);
    void drop(Slot& slot);
    void read_hidden(Slot& slot);
    void mark_in_corner(Slot& slot);
    int next_used(int from, int direction) const;

    std::vector<Slot> slots;
    int shown_slot = 0;
    ShellDescription description;
    int scrollback_lines;
    int frame_ms;
};
