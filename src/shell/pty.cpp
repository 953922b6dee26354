// The pseudo-terminal pair, and the globals and the starts of the shell shown.
#include "shell/pty.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int pty_master_fd = -1;
volatile sig_atomic_t shell_ended = 0;
std::string pending_output;
struct winsize window_size;

Shell& Shell::shown() {
    // Never destroyed: the exit sequence still reads it after main.
    static Shell* shown = new Shell(pty_master_fd, pending_output, shell_ended, window_size);
    return *shown;
}

void pty_send(const char* bytes, size_t length) {
    Shell::shown().send(bytes, length);
}

void pty_send(const std::string& bytes) {
    Shell::shown().send(bytes.data(), bytes.size());
}

// Longest slave path we are willing to allocate for.
static const size_t path_limit = 1 << 20;

int term_openpty(int* amaster, int* aslave, char* name, const struct termios* termp,
                 const struct winsize* winp) {
    int master = getpt();
    if (master == -1) {
        printf("cannot open master");
        return -1;
    }
    char local[512];
    char* path = local;
    char* heap = nullptr;
    size_t size = sizeof local;
    int slave = -1;

    if (grantpt(master) != 0 || unlockpt(master) != 0)
        goto fail;
    for (;;) {
        int rc = ptsname_r(master, path, size);
        bool cut = rc == ERANGE || (rc == 0 && memchr(path, 0, size) == nullptr);
        if (rc != 0 && !cut)
            goto fail;
        if (!cut)
            break;
        size *= 2;
        char* grown = size <= path_limit ? static_cast<char*>(realloc(heap, size)) : nullptr;
        if (grown == nullptr) {
            errno = ENOMEM;
            goto fail;
        }
        heap = grown;
        path = heap;
    }
    puts(path);
    slave = open(path, O_RDWR | O_NOCTTY);
    if (slave == -1)
        goto fail;
    if (termp != nullptr)
        tcsetattr(slave, TCSAFLUSH, termp);
    if (winp != nullptr)
        ioctl(slave, TIOCSWINSZ, winp);
    *amaster = master;
    *aslave = slave;
    if (name != nullptr)
        strcpy(name, path);
    free(heap);
    return 0;

fail:
    free(heap);
    printf("fail");
    close(master);
    return -1;
}

int attach_slave_tty(int fd) {
    setsid();
    if (ioctl(fd, TIOCSCTTY, 0) == -1)
        return -1;
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2)
        close(fd);
    return 0;
}

pid_t term_forkpty(int* amaster, char* name, const struct termios* termp,
                   const struct winsize* winp) {
    int master, slave;
    if (term_openpty(&master, &slave, name, termp, winp) == -1)
        return -1;
    pid_t pid = fork();
    if (pid == -1)
        return -1;
    if (pid == 0) {
        close(master);
        if (attach_slave_tty(slave) == -1)
            _exit(1);
        return 0;
    }
    *amaster = master;
    close(slave);
    return pid;
}

void set_window_size(int rows, int cols) {
    Shell::shown().resize(rows, cols);
}

std::vector<std::string> shell_tries(const char* first) {
    std::vector<std::string> paths = {first};
    const char* shell = getenv("SHELL");
    if (shell != nullptr && shell[0] == '/' && strcmp(shell, first) != 0 &&
        strcmp(shell, "/bin/sh") != 0)
        paths.push_back(shell);
    if (strcmp(first, "/bin/sh") != 0)
        paths.push_back("/bin/sh");
    return paths;
}

// What the start functions below give the shown shell besides its program.
static ShellDescription as_it_stands() {
    ShellDescription description;
    description.rows = window_size.ws_row;
    description.cols = window_size.ws_col;
    return description;
}

void start_first_shell_of(const std::vector<std::string>& paths) {
    if (!Shell::shown().start_first_of(paths, as_it_stands()))
        exit(1);
}

void start_program(const char* path) {
    ShellDescription description = as_it_stands();
    description.program = {path};
    if (!Shell::shown().start(description))
        exit(1);
}
