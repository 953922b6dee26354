#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shell/pty.h"
#include "shell/stop_signals.h"
#include "test_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

// How long a process may take to end once asked: the exit sequence takes a
// second and a sync().
const std::chrono::seconds end_bound(20);

struct StopSignal {
    int number;
    const char* name;
};
const StopSignal stop_signal_list[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

double seconds_until(Clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - Clock::now()).count();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string tail(const std::string& text, size_t size = 600) {
    return text.size() <= size ? text : "..." + text.substr(text.size() - size);
}

// One line of /proc/<pid>/status ("SigBlk:\t..."), without its name; empty if gone.
std::string status_field(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return line.substr(name.size() + 1);
    return "";
}

[[maybe_unused]] bool mask_has(const std::string& hex, int number) {
    if (hex.empty())
        return false;
    unsigned long long bits = std::stoull(hex, nullptr, 16);
    return (bits >> (number - 1)) & 1;
}

std::vector<pid_t> children_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> kids;
    pid_t kid;
    while (in >> kid)
        kids.push_back(kid);
    return kids;
}

std::string exe_of(pid_t pid) {
    char target[4096];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

// Whether the program has taken the signal over: its handler or its block in
// place. Under an emulator the process's own view is the emulator's, so
// there it counts from the shell's start, long after.
bool taken_over(pid_t pid, int number) {
#ifdef DRAVILUNE_EMULATED
    (void)number;
    return !children_of(pid).empty();
#else
    return mask_has(status_field(pid, "SigCgt"), number) ||
           mask_has(status_field(pid, "SigBlk"), number);
#endif
}

// The program's shell, once it waits for input on its terminal (its first
// prompt written): another program than ours, blocked in a call on fd 0.
bool shell_waits_for_input(pid_t program) {
    for (pid_t kid : children_of(program)) {
        if (exe_of(kid) == exe_of(program))
            continue;
        std::istringstream call(read_file("/proc/" + std::to_string(kid) + "/syscall"));
        std::string number, first;
        if (call >> number >> first && number != "running" && first == "0x0")
            return true;
    }
    return false;
}

// The shipped configuration and its picture, and a place for the programs' output.
struct ShippedDir : TempDir {
    ShippedDir() {
        for (const char* name : {"dravilune.ini", "background.png"})
            write(name, read_file(std::string(DRAVILUNE_SOURCE_DIR) + "/data/" + name));
    }
    std::string output(const std::string& tag) const { return file(tag + ".out"); }
};

// Starts the program in dir on the dummy driver, as a shell would: default
// dispositions, nothing blocked. Its standard output and error go to
// dir.output(tag). `extra` entries replace the environment's of that name.
pid_t spawn_program(const ShippedDir& dir, const std::string& tag,
                    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy"};
    env.insert(env.end(), extra.begin(), extra.end());
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& mine : env)
            replaced =
                replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string out = dir.output(tag);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    for (const StopSignal& s : stop_signal_list)
        sigaddset(&stops, s.number);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char program[] = DRAVILUNE_BINARY;
    char config[] = "dravilune.ini";
    char* argv[] = {program, config, nullptr};
    pid_t pid = -1;
    int failed = posix_spawn(&pid, program, &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

// Runs body in a child process; its result is the child's exit status.
template <typename Body> int in_child(Body body) {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = -1;
    EXPECT_TRUE(reap_within(pid, end_bound.count(), &status))
        << "the child did not end within " << end_bound.count() << " s";
    return status;
}

// ---- the seam, in child processes -----------------------------------------

// A request that arrives while held is only recorded; the loop's wait then
// ends at once.
TEST(StopSignals, AHeldRequestEndsTheNextWaitAtOnce) {
    for (const StopSignal& s : stop_signal_list) {
        SCOPED_TRACE(s.name);
        int status = in_child([&] {
            hold_stop_signals();
            kill(getpid(), s.number);
            if (stop_requested())
                return 1;
            fd_set none;
            FD_ZERO(&none);
            struct timeval wait = {static_cast<time_t>(end_bound.count()), 0};
            int result = stop_signals_select(0, &none, &none, &wait);
            if (result != -1 || errno != EINTR)
                return 2;
            return stop_requested() ? 0 : 3;
        });
        EXPECT_EQ(describe_status(status), "exit status 0")
            << "1: recorded while held, 2: the wait did not end with EINTR, 3: not recorded";
    }
}

// Started under nohup, the program leaves SIGHUP ignored.
TEST(StopSignals, AHangUpIgnoredAtStartStaysIgnored) {
    int status = in_child([] {
        signal(SIGHUP, SIG_IGN);
        hold_stop_signals();
        kill(getpid(), SIGHUP);
        fd_set none;
        FD_ZERO(&none);
        struct timeval wait = {0, 50000};
        if (stop_signals_select(0, &none, &none, &wait) != 0)
            return 1;
        struct sigaction current;
        sigaction(SIGHUP, nullptr, &current);
        if (current.sa_handler != SIG_IGN)
            return 2;
        return stop_requested() ? 3 : 0;
    });
    EXPECT_EQ(describe_status(status), "exit status 0")
        << "1: the wait ended early, 2: a handler was installed, 3: recorded as a request";
}

// The shell gets the mask the program started with, not the held signals:
// blocked, they would outlive the exec and the shell could not be stopped.
// (cat stands for a shell that does not clear its mask itself, as dash does.)
TEST(StopSignals, TheShellStartsWithTheMaskTheProgramStartedWith) {
#ifdef DRAVILUNE_EMULATED
    // The mask /proc shows there is the emulator's own, which it changes as it runs.
    GTEST_SKIP() << "the guest's signal mask is not visible under the emulator";
#endif
    TempDir dir;
    int status = in_child([&] {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1); // the slave's path
        hold_stop_signals();
        start_program("/bin/cat");
        std::string ours = exe_of(getpid());
        auto deadline = Clock::now() + end_bound;
        for (;;) {
            for (pid_t kid : children_of(getpid()))
                if (exe_of(kid) != ours && !exe_of(kid).empty()) {
                    dir.write("mask", status_field(kid, "SigBlk"));
                    kill(kid, SIGKILL);
                    return 0;
                }
            if (Clock::now() > deadline)
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_EQ(describe_status(status), "exit status 0")
        << "the program's child did not become cat within " << end_bound.count() << " s";
    EXPECT_EQ(read_file(dir.file("mask")), status_field(getpid(), "SigBlk"));
}

// ---- the program ------------------------------------------------------------

// Two moments of a start-up, in ms after exec: when the program has taken
// SIGTERM over, and when its shell waits for input (its first prompt
// written). The program is then ended with SIGTERM, which it must take as any
// other. False on failure.
bool time_start_up(const ShippedDir& dir, double* taken_ms, double* prompt_ms) {
    pid_t pid = spawn_program(dir, "start-up");
    EXPECT_GT(pid, 0) << "could not start " << DRAVILUNE_BINARY;
    if (pid <= 0)
        return false;
    auto started = Clock::now();
    auto deadline = started + end_bound;
    *taken_ms = -1;
    while (!shell_waits_for_input(pid)) {
        if (*taken_ms < 0 && taken_over(pid, SIGTERM))
            *taken_ms = Millis(Clock::now() - started).count();
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ADD_FAILURE() << "the program ended before its shell waited for input: "
                          << describe_status(status)
                          << "; output: " << tail(read_file(dir.output("start-up")));
            return false;
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the shell did not wait for input within " << end_bound.count()
                          << " s of exec";
            return false;
        }
        if (*taken_ms >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    *prompt_ms = Millis(Clock::now() - started).count();
    if (*taken_ms < 0)
        *taken_ms = *prompt_ms;
    kill(pid, SIGTERM);
    int status = -1;
    bool ended = reap_within(pid, end_bound.count(), &status);
    EXPECT_TRUE(ended) << "SIGTERM at the prompt: the program did not end within "
                       << end_bound.count() << " s";
    if (ended) {
        EXPECT_EQ(describe_status(status), "exit status 0") << "SIGTERM at the prompt";
    }
    return ended;
}

struct Moment {
    const StopSignal* signal;
    double after_exec_ms;
};

struct InFlight {
    Moment moment;
    pid_t pid;
    bool taken_over;
    Clock::time_point sent;
    std::string tag;
};

// Each signal sent at many moments from exec to past the prompt ends the
// program through its exit sequence with status 0 within the bound. A signal
// delivered before the program's first instruction (while the dynamic loader
// maps its libraries) can only take the kernel's default action: told apart
// by the program's signal state read just before sending.
TEST(StopSignals, EndTheProgramWithStatus0AtAnyMomentOfStartUp) {
    ShippedDir dir;
    double taken_at = 0, prompt = 0;
    ASSERT_TRUE(time_start_up(dir, &taken_at, &prompt));

    // A few moments before the program can take the signal, most from then
    // on to half as far again past the prompt, and one well after it.
    std::vector<Moment> moments;
    for (const StopSignal& s : stop_signal_list) {
        int before = s.number == SIGTERM ? 4 : 2, after = s.number == SIGTERM ? 20 : 6;
        for (int i = 0; i < before; ++i)
            moments.push_back({&s, taken_at * i / before});
        for (int i = 0; i < after; ++i)
            moments.push_back({&s, taken_at + (prompt * 1.5 - taken_at) * i / (after - 1)});
        moments.push_back({&s, prompt + 300});
    }

    int taken = 0, before_handler = 0, failures = 0;
    std::map<int, int> taken_by_signal;
    // False, with the failure reported, unless it ended as it should.
    auto land = [&](const InFlight& f) {
        int status = -1;
        std::string what = std::string(f.moment.signal->name) + " sent " +
                           std::to_string(f.moment.after_exec_ms) + " ms after exec";
        if (!reap_within(f.pid, seconds_until(f.sent + end_bound), &status)) {
            ADD_FAILURE() << what << ": the program did not end within " << end_bound.count()
                          << " s; output: " << tail(read_file(dir.output(f.tag)));
            return false;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        if (!f.taken_over && WIFSIGNALED(status) && WTERMSIG(status) == f.moment.signal->number) {
            ++before_handler;
            return true;
        }
        ADD_FAILURE() << what << (f.taken_over ? " (its handler or block in place)" : "")
                      << ": the program ended with " << describe_status(status)
                      << "; output: " << tail(read_file(dir.output(f.tag)));
        return false;
    };
    std::vector<InFlight> flying;
    size_t sent = 0;
    // A few failures tell the story; each may cost the whole bound.
    for (; sent < moments.size() && failures < 3; ++sent) {
        if (flying.size() >= 8) {
            failures += !land(flying.front());
            flying.erase(flying.begin());
        }
        InFlight f;
        f.moment = moments[sent];
        f.tag = "run" + std::to_string(sent);
        f.pid = spawn_program(dir, f.tag);
        ASSERT_GT(f.pid, 0) << "could not start " << DRAVILUNE_BINARY;
        auto exec = Clock::now();
        std::this_thread::sleep_until(
            exec + std::chrono::duration_cast<Clock::duration>(Millis(f.moment.after_exec_ms)));
        f.taken_over = taken_over(f.pid, f.moment.signal->number);
        kill(f.pid, f.moment.signal->number);
        f.sent = Clock::now();
        taken += f.taken_over;
        taken_by_signal[f.moment.signal->number] += f.taken_over;
        flying.push_back(f);
    }
    for (const InFlight& f : flying)
        failures += !land(f);
    ASSERT_EQ(sent, moments.size()) << "stopped after " << failures << " failures";
    // Moments that found the program able to take the signal, each signal's
    // last at least, or the spread missed the start-up.
    for (const StopSignal& s : stop_signal_list)
        EXPECT_GT(taken_by_signal[s.number], 0) << s.name << " never found the handler in place";
    EXPECT_GE(taken * 4, static_cast<int>(moments.size()))
        << taken << " of " << moments.size() << " signals found the program's handler in place";
    printf("%zu signals from exec to 300 ms past the prompt (handler in place %.1f ms after exec, "
           "prompt %.1f ms): %d found the handler in place, %d came before it and ended the "
           "program with the default action\n",
           moments.size(), taken_at, prompt, taken, before_handler);
}

#ifdef DRAVILUNE_STOP_PROBE
// The shared libraries' initialisers run before main (sdl12-compat's loads
// SDL 2 and its libraries for milliseconds): a signal raised there, from a
// preloaded library, still ends the program with status 0.
TEST(StopSignals, OneRaisedWhileTheLibrariesStartEndsTheProgramWithStatus0) {
    ShippedDir dir;
    const char* sanitizer = getenv("ASAN_OPTIONS");
    // The sanitizer's runtime must otherwise come first in the library list.
    std::string asan = std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                       ":verify_asan_link_order=0";
    for (const StopSignal& s : stop_signal_list) {
        SCOPED_TRACE(s.name);
        std::string tag = std::string("probe-") + s.name;
        pid_t pid = spawn_program(dir, tag,
                                  {"LD_PRELOAD=" DRAVILUNE_STOP_PROBE,
                                   "DRAVILUNE_PROBE_SIGNAL=" + std::to_string(s.number), asan});
        ASSERT_GT(pid, 0) << "could not start " << DRAVILUNE_BINARY;
        int status = -1;
        bool ended = reap_within(pid, end_bound.count(), &status);
        EXPECT_TRUE(ended) << "the program did not end within " << end_bound.count()
                           << " s of the signal; output: " << tail(read_file(dir.output(tag)));
        if (ended) {
            EXPECT_EQ(describe_status(status), "exit status 0")
                << "output: " << tail(read_file(dir.output(tag)));
        }
    }
}
#endif

} // namespace
