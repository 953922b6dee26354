// CPU time and wake-ups of the real program idling at the prompt for 10 s
// (dummy video driver, set here for the child).
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Matches the name with its colon at the very start of a line; atol then skips the tab before the
// number. Returns -1 if the file cannot be opened or has no such field.
long field_of_status(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    return -1;
}

// User and system time together. The command name in the second field may itself hold spaces or
// parentheses, so counting starts after the last ')'.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string skip;
    // The stream begins at field 3, the state; eleven reads skip fields 3 to 13 and leave utime
    // (14) and stime (15) next. At 100 ticks a second, 3 + 2 ticks give 0.05 s.
    for (int i = 3; i < 14; ++i)
        rest >> skip;
    long utime = 0, stime = 0;
    rest >> utime >> stime;
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

void BM_IdleAtThePrompt(benchmark::State& state) {
    char dir[] = "/tmp/dravilune-idle-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const int seconds = 10;
    for (auto _ : state) {
        // The pid stays the same across execl, so the parent can read the program's counters under
        // it. The child leaves by _exit on failure, so that it does not run the benchmark's own
        // exit handlers. DRAVILUNE_BINARY has to be an absolute path, as chdir comes before execl.
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir) != 0)
                _exit(2);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            freopen("/dev/null", "w", stdout);
            execl(DRAVILUNE_BINARY, "dravilune", "missing.ini", static_cast<char*>(nullptr));
            _exit(3);
        }
        sleep(1); // start-up
        // Both counters are read before and after the wait, and only the differences count, which
        // leaves start-up out.
        double cpu0 = cpu_seconds(pid);
        long wake0 = field_of_status(pid, "voluntary_ctxt_switches");
        sleep(seconds);
        double cpu1 = cpu_seconds(pid);
        long wake1 = field_of_status(pid, "voluntary_ctxt_switches");
        kill(pid, SIGKILL);
        // Reaps the child; until then its /proc entry remains, even if it has ended.
        waitpid(pid, nullptr, 0);
        state.counters["cpu_ms_per_10s"] = (cpu1 - cpu0) * 1000.0 * 10 / seconds;
        state.counters["wakeups_per_s"] = static_cast<double>(wake1 - wake0) / seconds;
    }
    rmdir(dir);
}
BENCHMARK(BM_IdleAtThePrompt)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
