// Pseudo-terminal and the shell process: the pair of functions that open one,
// and the globals of the shell the screen shows (Shell::shown(), shell.h).
#pragma once

#include <csignal>
#include <string>
#include <vector>
#include <sys/types.h>
#include <termios.h>
#include <sys/ioctl.h>

#include "shell/shell.h"

// The shown shell's fields: Shell::shown() works on these very variables.
extern int pty_master_fd;
// Set when the shown shell has ended: by on_sigchld while it is the one shell
// running, else by the first Shell::ended() that finds its process gone.
extern volatile sig_atomic_t shell_ended;
// The SIGCHLD handler every start installs.
void on_sigchld(int);
// Bytes for the shell not yet written; pty_send alone appends, the main loop
// takes what the master accepts from the front.
extern std::string pending_output;
// The one writer of the bytes bound for the shown shell.
void pty_send(const char* bytes, size_t length);
void pty_send(const std::string& bytes);
extern struct winsize window_size;

// Our own pair of pseudo-terminal functions (the C library's stay untouched).
int term_openpty(int* amaster, int* aslave, char* name, const struct termios* termp,
                 const struct winsize* winp);
pid_t term_forkpty(int* amaster, char* name, const struct termios* termp,
                   const struct winsize* winp);
int attach_slave_tty(int fd);

// The shown shell's window size from now on (Shell::resize).
void set_window_size(int rows, int cols);

// The shells a start without a program tries in turn: first, then $SHELL (an
// absolute path other than first and /bin/sh), then /bin/sh.
std::vector<std::string> shell_tries(const char* first = "/bin/ash");
// The shown shell started on the first of paths that can be executed
// (Shell::start_first_of), at the size it has, with the default HOME; the
// process ends with status 1 when no pseudo-terminal can be made.
void start_first_shell_of(const std::vector<std::string>& paths);
// The shown shell started with another program likewise, for tests.
void start_program(const char* path);
