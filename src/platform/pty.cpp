// The pseudo-terminal, the shell on it, the shell's end, and the bytes bound for it.
#include "pty.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "stop_signals.h"
#include "terminal.h"

int pty_master_fd = -1;
volatile sig_atomic_t shell_ended = 0;
std::string pending_output;
struct winsize window_size;
std::string shell_locale;
std::vector<std::string> shell_command;

void pty_send(const char* bytes, size_t length) {
    pending_output.append(bytes, length);
}

void pty_send(const std::string& bytes) {
    pending_output += bytes;
}

void on_sigchld(int) {
    signal(SIGCHLD, SIG_IGN);
    shell_ended = 1;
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
    window_size.ws_row = static_cast<unsigned short>(rows);
    window_size.ws_col = static_cast<unsigned short>(cols);
    if (pty_master_fd >= 0)
        ioctl(pty_master_fd, TIOCSWINSZ, &window_size);
}

// Runs path with args (args[0] its name): looked for on PATH when it has no slash.
static void start_program_with(const char* path, const std::vector<std::string>& args) {
    window_size.ws_row = static_cast<unsigned short>(term_rows);
    window_size.ws_col = static_cast<unsigned short>(term_cols);
    window_size.ws_xpixel = 0;
    window_size.ws_ypixel = 0;

    std::string lang = "LANG=" + shell_locale;
    // Made before the fork, as everything the child needs.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The handler is in place, with SIGCHLD blocked, before the fork: a shell
    // that ends at once raises a signal that waits until the parent is ready.
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    signal(SIGCHLD, on_sigchld);

    pid_t pid = term_forkpty(&pty_master_fd, nullptr, nullptr, &window_size);
    if (pid == -1) {
        perror("Unable to forkpty");
        signal(SIGCHLD, SIG_IGN);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        exit(1);
    }
    if (pid > 0) {
        // A shell that stops reading must not stall the loop in write().
        fcntl(pty_master_fd, F_SETFL, fcntl(pty_master_fd, F_GETFL) | O_NONBLOCK);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return;
    }
    // The shell starts with SIGCHLD ignored and the mask the program started with.
    signal(SIGCHLD, SIG_IGN);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    release_stop_signals();
    char* const envp[] = {const_cast<char*>("HOME=/mnt/sd"), const_cast<char*>("TERM=linux"),
                          shell_locale.empty() ? nullptr : &lang[0], nullptr};
    if (strchr(path, '/') != nullptr)
        execve(path, argv.data(), envp);
    else
        execvpe(path, argv.data(), envp);
    perror("Unable to execve\n");
    _exit(1);
}

void start_program(const char* path) {
    start_program_with(path, std::vector<std::string>{path});
}

void start_shell() {
    if (shell_command.empty())
        start_program("/bin/ash");
    else
        start_program_with(shell_command[0].c_str(), shell_command);
}
