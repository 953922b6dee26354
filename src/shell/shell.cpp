// One shell: its start on a pseudo-terminal, its bytes, its size and its end.
#include "shell/shell.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/pty.h"
#include "shell/stop_signals.h"

// One program to start: its path (looked for on PATH when it has no slash)
// and its arguments, the first its name.
struct Shell::Launch {
    std::string path;
    std::vector<std::string> args;
};

// The shells started whose end has not been seen; used on the main thread alone.
static std::vector<Shell*> running;
// Where the one shell running keeps its end, null while none or several run
// or the one running is not the shown shell. It only ever points at the shown
// shell's end, which lives as long as the process: another thread (one of
// SDL's) may take SIGCHLD while this one frees a hidden shell, so the handler
// must never write into a shell's own storage. Changed only with SIGCHLD
// blocked; on_sigchld reads it.
static volatile sig_atomic_t* volatile sole_end = nullptr;
// Set by on_sigchld while several shells run: one of them may have ended.
static volatile sig_atomic_t some_shell_may_have_ended = 0;

void on_sigchld(int) {
    volatile sig_atomic_t* end = sole_end;
    if (end != nullptr) {
        // One shell, as there always was before several could run: its
        // end, and later children are reaped by the system.
        signal(SIGCHLD, SIG_IGN);
        *end = 1;
    } else {
        some_shell_may_have_ended = 1;
    }
}

// SIGCHLD held back while the shells' bookkeeping changes.
struct ChildSignalsHeld {
    ChildSignalsHeld() {
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        sigprocmask(SIG_BLOCK, &chld, &old);
    }
    ~ChildSignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    sigset_t chld, old;
};

Shell::Shell()
    : shown_(false), master_(own_.master), pending_(own_.pending), ended_(own_.ended),
      size_(own_.size) {}

Shell::Shell(int& master, std::string& pending, volatile sig_atomic_t& ended, struct winsize& size)
    : shown_(true), master_(master), pending_(pending), ended_(ended), size_(size) {}

Shell::~Shell() {
    ChildSignalsHeld held;
    if (!shown_ && master_ >= 0)
        close(master_);
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) == -1 && errno == EINTR) {
        }
        // Its SIGCHLD, pending now, would be taken for another shell's end:
        // taken here, and the others' processes looked at instead.
        struct timespec at_once = {0, 0};
        sigtimedwait(&held.chld, nullptr, &at_once);
        some_shell_may_have_ended = 1;
    }
    notice_ends();
}

void Shell::settle_running() {
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](const Shell* s) { return s->ended_ != 0; }),
                  running.end());
    sole_end = running.size() == 1 && running.front()->shown_ ? &running.front()->ended_ : nullptr;
}

void Shell::notice_ends() {
    ChildSignalsHeld held;
    if (some_shell_may_have_ended) {
        some_shell_may_have_ended = 0;
        for (Shell* s : running) {
            if (s->ended_ || s->pid_ <= 0)
                continue;
            pid_t got = waitpid(s->pid_, nullptr, WNOHANG);
            // ECHILD: reaped by the system while SIGCHLD was ignored.
            if (got == s->pid_ || (got == -1 && errno == ECHILD))
                s->ended_ = 1;
        }
    }
    settle_running();
}

bool Shell::ended() {
    if (some_shell_may_have_ended)
        notice_ends();
    return ended_ != 0;
}

void Shell::swap(Shell& other) {
    if (&other == this)
        return;
    ChildSignalsHeld held;
    std::swap(master_, other.master_);
    pending_.swap(other.pending_);
    sig_atomic_t end = ended_;
    ended_ = other.ended_;
    other.ended_ = end;
    std::swap(size_, other.size_);
    std::swap(pid_, other.pid_);
    for (Shell*& s : running)
        s = s == this ? &other : s == &other ? this : s;
    settle_running();
}

bool Shell::foreground_busy() const {
    if (master_ < 0 || pid_ <= 0)
        return false;
    pid_t group = tcgetpgrp(master_);
    return group > 0 && group != pid_;
}

ssize_t Shell::write_pending() {
    ssize_t n = write(master_, pending_.data(), pending_.size());
    if (n > 0)
        pending_.erase(0, static_cast<size_t>(n));
    return n;
}

void Shell::resize(int rows, int cols) {
    size_.ws_row = static_cast<unsigned short>(rows);
    size_.ws_col = static_cast<unsigned short>(cols);
    if (master_ >= 0)
        ioctl(master_, TIOCSWINSZ, &size_);
}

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
static void name_the_started(const std::vector<std::string>& paths,
                             const std::vector<FailedTry>& failed) {
    if (paths.size() < 2 || failed.empty())
        return;
    std::string why;
    for (const FailedTry& f : failed) {
        if (f.index < 0 || static_cast<size_t>(f.index) >= paths.size())
            continue;
        why += (why.empty() ? "" : "; ") + paths[static_cast<size_t>(f.index)] + ": " +
               strerror(f.error);
    }
    if (failed.size() < paths.size())
        printf("The shell is %s (%s)\n", paths[failed.size()].c_str(), why.c_str());
    else
        printf("No shell could be started (%s)\n", why.c_str());
}

bool Shell::start(const ShellDescription& description) {
    if (description.program.empty())
        return start_first_of(shell_tries(), description);
    return launch({{description.program[0], description.program}}, description);
}

bool Shell::start_first_of(const std::vector<std::string>& paths,
                           const ShellDescription& description) {
    std::vector<Launch> tries;
    for (const std::string& path : paths)
        tries.push_back({path, {path}});
    return launch(tries, description);
}

// Starts the first of tries that can be executed.
bool Shell::launch(const std::vector<Launch>& tries, const ShellDescription& description) {
    size_.ws_row = static_cast<unsigned short>(description.rows);
    size_.ws_col = static_cast<unsigned short>(description.cols);
    size_.ws_xpixel = 0;
    size_.ws_ypixel = 0;

    std::string home = "HOME=" + description.home;
    std::string lang = "LANG=" + description.locale;
    // Made before the fork, as everything the child needs.
    std::vector<std::vector<char*>> argvs;
    std::vector<std::string> paths;
    for (const Launch& launch : tries) {
        std::vector<char*> argv;
        for (const std::string& arg : launch.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        argvs.push_back(argv);
        paths.push_back(launch.path);
    }
    // The child tells through it which tries failed; it closes at the exec.
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0)
        report[0] = report[1] = -1;
    // The handler is in place, with SIGCHLD blocked, before the fork: a shell
    // that ends at once raises a signal that waits until the parent is ready.
    ChildSignalsHeld held;
    signal(SIGCHLD, on_sigchld);

    pid_t pid = term_forkpty(&master_, nullptr, nullptr, &size_);
    if (pid == -1) {
        perror("Unable to forkpty");
        for (int fd : report)
            if (fd >= 0)
                close(fd);
        settle_running();
        if (running.empty())
            signal(SIGCHLD, SIG_IGN);
        return false;
    }
    if (pid > 0) {
        pid_ = pid;
        ended_ = 0;
        if (std::find(running.begin(), running.end(), this) == running.end())
            running.push_back(this);
        settle_running();
        if (report[1] >= 0) {
            close(report[1]);
            name_the_started(paths, read_failed_tries(report[0]));
            close(report[0]);
        }
        // A shell that stops reading must not stall the loop in write().
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        // Not inherited by the next shell's program: each pseudo-terminal is
        // hung up when the program ends, whichever shells still run.
        fcntl(master_, F_SETFD, fcntl(master_, F_GETFD) | FD_CLOEXEC);
        return true;
    }
    // The shell starts with SIGCHLD ignored and the mask the program started with.
    if (report[0] >= 0)
        close(report[0]);
    signal(SIGCHLD, SIG_IGN);
    sigprocmask(SIG_SETMASK, &held.old, nullptr);
    release_stop_signals();
    char* const envp[] = {&home[0], const_cast<char*>("TERM=linux"),
                          description.locale.empty() ? nullptr : &lang[0], nullptr};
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
