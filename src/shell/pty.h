// Pseudo-terminal and the shell process.
#pragma once

#include <csignal>
#include <string>
#include <vector>
#include <sys/types.h>
#include <termios.h>
#include <sys/ioctl.h>

extern int pty_master_fd;
// Set by on_sigchld, the SIGCHLD handler start_shell installs, when the shell has ended.
extern volatile sig_atomic_t shell_ended;
void on_sigchld(int);
// Bytes for the shell not yet written; pty_send alone appends, the main loop
// takes what the master accepts from the front.
extern std::string pending_output;
// The one writer of the bytes bound for the shell.
void pty_send(const char* bytes, size_t length);
void pty_send(const std::string& bytes);
extern struct winsize window_size;
// The shell's LANG; empty: the shell gets HOME and TERM alone.
extern std::string shell_locale;
// The shell's HOME; default_shell_home unless the configuration names another.
extern std::string shell_home;
const char* const default_shell_home = "/mnt/sd";

// Our own pair of pseudo-terminal functions (the C library's stay untouched).
int term_openpty(int* amaster, int* aslave, char* name, const struct termios* termp,
                 const struct winsize* winp);
pid_t term_forkpty(int* amaster, char* name, const struct termios* termp,
                   const struct winsize* winp);
int attach_slave_tty(int fd);

// The window size from now on, told to the pseudo-terminal (the shell and
// its programs get SIGWINCH).
void set_window_size(int rows, int cols);

// The program start_shell runs and its arguments, looked for on PATH; empty
// (the default): /bin/ash.
extern std::vector<std::string> shell_command;

// The shells start_shell tries in turn: first, then $SHELL (an absolute path
// other than first and /bin/sh), then /bin/sh.
std::vector<std::string> shell_tries(const char* first = "/bin/ash");
// Starts the first of the shells at paths that can be executed, each started
// with its path alone as its argument; one after the first is named on
// standard output with why those before it failed, and so is the failure of
// all of them.
void start_first_shell_of(const std::vector<std::string>& paths);
// Starts shell_command, or else the first of shell_tries() that can be executed
// (named on standard output when it is not the first), on a new
// pseudo-terminal of term_rows x term_cols.
void start_shell();
// start_shell with another program, for tests.
void start_program(const char* path);
