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

// Starts /bin/ash (or shell_command) on a new pseudo-terminal of term_rows x term_cols.
void start_shell();
// start_shell with another program, for tests.
void start_program(const char* path);
