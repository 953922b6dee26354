// One shell: a program on a pseudo-terminal of its own, the bytes bound for it,
// its window size and its end. Several can run at once.
#pragma once

#include <csignal>
#include <string>
#include <vector>
#include <sys/ioctl.h>
#include <sys/types.h>

// The shell's HOME unless its description names another.
const char* const default_shell_home = "/mnt/sd";

// What a shell is started from.
struct ShellDescription {
    // The program and its arguments, the program looked for on PATH when it
    // has no slash; empty: the first of shell_tries() that can be executed.
    std::vector<std::string> program;
    // The shell's LANG; empty: the shell gets HOME and TERM alone.
    std::string locale;
    std::string home = default_shell_home;
    // The pseudo-terminal's window size.
    int rows = 0;
    int cols = 0;
};

class Shell {
  public:
    // A shell of its own, not started.
    Shell();
    // Closes its master. A process still running is killed and reaped, so
    // that its end is not taken for another shell's.
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // The shell the screen shows. Its master, its pending bytes, its end and
    // its size are the globals pty_master_fd, pending_output, shell_ended and
    // window_size themselves (pty.h), not copies kept in step: whatever reads
    // or writes those (the exit sequence, launch_selector, the tests) reads or
    // writes this shell.
    static Shell& shown();

    // Starts description's program, or else the first of shell_tries() that
    // can be executed (named on standard output when it is not the first), on
    // a new pseudo-terminal. False, said with perror, when none can be made.
    bool start(const ShellDescription& description);
    // start with each of paths in turn as the program, with its path alone as
    // its argument; one after the first is named on standard output with why
    // those before it failed, and so is the failure of all of them.
    bool start_first_of(const std::vector<std::string>& paths, const ShellDescription& description);

    int master() const { return master_; }
    pid_t pid() const { return pid_; }
    // Bytes for the shell not yet written: send alone appends, write_pending
    // takes what the master accepts from the front.
    const std::string& pending() const { return pending_; }
    void send(const char* bytes, size_t length) { pending_.append(bytes, length); }
    // write() of the pending bytes on the master; what it accepted is removed.
    ssize_t write_pending();
    // Whether the process has ended. While several shells run, on_sigchld
    // only says that one may have: the first to ask looks at each one's
    // process (waitpid, WNOHANG) and marks those that have ended.
    bool ended();
    const struct winsize& size() const { return size_; }
    // The window size from now on, told to the pseudo-terminal (the shell
    // and its programs get SIGWINCH).
    void resize(int rows, int cols);

    // Exchanges everything of the two shells: their masters, pending bytes,
    // sizes, processes and ends. With the shown shell one of them, this is
    // how another becomes the one the screen shows.
    void swap(Shell& other);
    // Whether a job other than the shell itself holds the terminal's
    // foreground (tcgetpgrp of the master is not the shell's process).
    bool foreground_busy() const;

  private:
    struct Fields {
        int master = -1;
        std::string pending;
        volatile sig_atomic_t ended = 0;
        struct winsize size = {};
    };
    struct Launch;
    Shell(int& master, std::string& pending, volatile sig_atomic_t& ended, struct winsize& size);
    bool launch(const std::vector<Launch>& tries, const ShellDescription& description);
    // With SIGCHLD blocked: the running shells' ends looked at, those ended
    // dropped, and on_sigchld told where the one left keeps its end.
    static void notice_ends();
    static void settle_running();

    Fields own_;
    const bool shown_;
    int& master_;
    std::string& pending_;
    volatile sig_atomic_t& ended_;
    struct winsize& size_;
    pid_t pid_ = -1;
};
