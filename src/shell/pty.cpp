// The pseudo-terminal, the shell on it, the shell's end, and the bytes bound for it.
#include "shell/pty.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "shell/stop_signals.h"
#include "screen/terminal.h"

int pty_master_fd = -1;
volatile sig_atomic_t shell_ended = 0;
std::string pending_output;
struct winsize window_size;
std::string shell_locale;
std::string shell_home = default_shell_home;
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

// One program to start: its path (looked for on PATH when it has no slash)
// and its arguments, the first its name.
struct Launch {
    std::string path;
    std::vector<std::string> args;
};

// Why a try failed, as the child reports it to the parent.
struct FailedTry {
    int index;
    int error;
};

// The failures the child reports on fd until it starts a program or ends.
static std::vector<FailedTry> read_failed_tries(int fd) {
    std::vector<FailedTry> failed;
    FailedTry record;
    size_t got = 0;
    for (;;) {
        ssize_t n = read(fd, reinterpret_cast<char*>(&record) + got, sizeof record - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (got == sizeof record) {
            failed.push_back(record);
            got = 0;
        }
    }
    return failed;
}

// Where more than one program was to be tried: which one runs, and why those
// before it could not, on standard output.
static void name_the_started(const std::vector<Launch>& tries,
                             const std::vector<FailedTry>& failed) {
    if (tries.size() < 2 || failed.empty())
        return;
    std::string why;
    for (const FailedTry& f : failed) {
        if (f.index < 0 || static_cast<size_t>(f.index) >= tries.size())
            continue;
        why += (why.empty() ? "" : "; ") + tries[static_cast<size_t>(f.index)].path + ": " +
               strerror(f.error);
    }
    if (failed.size() < tries.size())
        printf("The shell is %s (%s)\n", tries[failed.size()].path.c_str(), why.c_str());
    else
        printf("No shell could be started (%s)\n", why.c_str());
}

// Starts the first of tries that can be executed on a new pseudo-terminal of
// term_rows x term_cols.
static void start_first_of(const std::vector<Launch>& tries) {
    window_size.ws_row = static_cast<unsigned short>(term_rows);
    window_size.ws_col = static_cast<unsigned short>(term_cols);
    window_size.ws_xpixel = 0;
    window_size.ws_ypixel = 0;

    std::string home = "HOME=" + shell_home;
    std::string lang = "LANG=" + shell_locale;
    // Made before the fork, as everything the child needs.
    std::vector<std::vector<char*>> argvs;
    for (const Launch& launch : tries) {
        std::vector<char*> argv;
        for (const std::string& arg : launch.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        argvs.push_back(argv);
    }
    // The child tells through it which tries failed; it closes at the exec.
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0)
        report[0] = report[1] = -1;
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
        if (report[1] >= 0) {
            close(report[1]);
            name_the_started(tries, read_failed_tries(report[0]));
            close(report[0]);
        }
        // A shell that stops reading must not stall the loop in write().
        fcntl(pty_master_fd, F_SETFL, fcntl(pty_master_fd, F_GETFL) | O_NONBLOCK);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return;
    }
    // The shell starts with SIGCHLD ignored and the mask the program started with.
    if (report[0] >= 0)
        close(report[0]);
    signal(SIGCHLD, SIG_IGN);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    release_stop_signals();
    char* const envp[] = {&home[0], const_cast<char*>("TERM=linux"),
                          shell_locale.empty() ? nullptr : &lang[0], nullptr};
    for (size_t i = 0; i < tries.size(); ++i) {
        const char* path = tries[i].path.c_str();
        if (strchr(path, '/') != nullptr)
            execve(path, argvs[i].data(), envp);
        else
            execvpe(path, argvs[i].data(), envp);
        int error = errno;
        FailedTry record = {static_cast<int>(i), error};
        if (report[1] >= 0 && write(report[1], &record, sizeof record) < 0) {
            // The parent then names nothing; the shell's terminal still says why.
        }
        errno = error;
    }
    perror("Unable to execve\n");
    _exit(1);
}

void start_program(const char* path) {
    start_first_of({{path, {path}}});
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

void start_first_shell_of(const std::vector<std::string>& paths) {
    std::vector<Launch> tries;
    for (const std::string& path : paths)
        tries.push_back({path, {path}});
    start_first_of(tries);
}

void start_shell() {
    if (shell_command.empty())
        start_first_shell_of(shell_tries());
    else
        start_first_of({{shell_command[0], shell_command}});
}
