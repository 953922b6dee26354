#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app.h"
#include "config/config.h"
#include "console/console.h"
#include "emulation/emulation.h"
#include "interp/escape.h"
#include "shell/pty.h"
#include "settings.h"
#include "screen/terminal.h"
#include "test_support.h"
#include "input/touch.h"
#include "device/touchscreen.h"

namespace {

TEST(TickWait, RemainderOfThePeriod) {
    struct {
        timeval reference, now;
        long sec, usec;
        bool ok;
    } cases[] = {
        {{10, 0}, {10, 0}, 0, 90000, true},
        {{10, 950000}, {10, 950000}, 0, 90000, true}, // carries into the next second
        {{10, 950000}, {11, 10000}, 0, 30000, true},
        {{10, 0}, {10, 89999}, 0, 1, true},
        {{10, 500000}, {9, 0}, 1, 590000, true}, // clock behind the reference
        {{10, 0}, {12, 0}, -2, 90000, false},    // far past the tick
    };
    for (const auto& c : cases) {
        timeval wait;
        EXPECT_EQ(tick_wait(c.reference, c.now, &wait), c.ok);
        EXPECT_EQ(wait.tv_sec, c.sec);
        EXPECT_EQ(wait.tv_usec, c.usec);
    }
}

TEST(TickClock, IsMonotonic) {
    timeval a = tick_clock_now();
    usleep(2000);
    timeval b = tick_clock_now();
    EXPECT_GT(b.tv_sec * 1000000L + b.tv_usec, a.tv_sec * 1000000L + a.tv_usec);
}

TEST(ExitSequence, WritesTheSyncMessageBelowTheCursorRow) {
    setup_display();
    SDL_Surface* layer = text_surface;
    text_surface->refcount++; // keep it for inspection after the shutdown
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pty_master_fd = fds[0];
    cursor_pos = 3 * term_cols + 17;
    auto started = std::chrono::steady_clock::now();
    on_exit_sync();
    auto took = std::chrono::steady_clock::now() - started;

    const std::string message = "Syncing SD card, don't power off...done.";
    EXPECT_EQ(text_in_row(4, 0, static_cast<int>(message.size()), 0xffff, 0, layer), message);
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_FALSE(display_live());
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "master closed";
    close(fds[1]);
    SDL_FreeSurface(layer);
    pty_master_fd = -1;
}

TEST(ExitSequence, WithoutADisplayItPrintsInstead) {
    screen_surface = nullptr;
    text_surface = nullptr;
    pty_master_fd = -1;
    testing::internal::CaptureStdout();
    on_exit_sync();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nSyncing SD card, don't power off...done.\n");
}

// Runs the real main loop in a child over a shell script instead of ash.
int run_loop_child(const std::string& script, const std::string& queued) {
    pid_t pid = fork();
    if (pid == 0) {
        setup_display();
        testing::internal::CaptureStdout();
        start_program(script.c_str());
        pending_output = queued;
        LoopState state = {tick_clock_now(), 5, false, false, false};
        for (;;)
            main_loop_pass(state);
    }
    int status = -1;
    EXPECT_TRUE(reap_within(pid, 10, &status))
        << "the main loop over " << script << " did not end the process within 10 s";
    return status;
}

TEST(MainLoop, QueuedBytesAreAllWrittenInOrderOnceTheShellReads) {
    TempDir dir;
    std::string queued;
    for (int i = 0; i < 20000; ++i)
        queued += "line " + std::to_string(i) + "\n";
    dir.write("shell.sh", "#!/bin/sh\nstty raw -echo\nsleep 1\nhead -c " +
                              std::to_string(queued.size()) + " > '" + dir.file("got") + "'\n");
    chmod(dir.file("shell.sh").c_str(), 0755);
    int status = run_loop_child(dir.file("shell.sh"), queued);
    ASSERT_TRUE(WIFEXITED(status)) << describe_status(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream got(dir.file("got"), std::ios::binary);
    std::stringstream all;
    all << got.rdbuf();
    EXPECT_EQ(all.str().size(), queued.size());
    EXPECT_TRUE(all.str() == queued);
}

// Once no process holds the slave, every read of the master fails with EIO and
// select keeps reporting it readable (and writable). The loop must then wait
// for its ticks, not go round at once; what is queued for the shell stays.
TEST(MainLoop, AMasterThatOnlyFailsLeavesTheLoopWaitingForTicks) {
    setup_display();
    int master = -1, slave = -1;
    testing::internal::CaptureStdout(); // the slave's path
    ASSERT_EQ(term_openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    testing::internal::GetCapturedStdout();
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char byte;
    ASSERT_EQ(read(master, &byte, 1), -1);
    ASSERT_EQ(errno, EIO);
    pty_master_fd = master;

    for (const char* queued : {"", "typed"}) {
        SCOPED_TRACE(queued);
        pending_output = queued;
        LoopState state = {};
        state.tick_reference = tick_clock_now();
        state.blink_countdown = 5;
        int passes = 0;
        auto started = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(450)) {
            main_loop_pass(state);
            ++passes;
        }
        // Five ticks in 450 ms, each with one failed try of the master.
        EXPECT_LE(passes, 20);
        EXPECT_EQ(pending_output, queued);
    }
    close(master);
    pty_master_fd = -1;
    pending_output.clear();
    teardown_display();
}

// With the console's frames paced: output read while more waits is held back,
// and the pass that finds nothing more to read shows it.
TEST(MainLoop, PacedOutputIsShownByThePassThatReadsTheLast) {
    setup_display();
    int master = -1, slave = -1;
    testing::internal::CaptureStdout(); // the slave's path
    ASSERT_EQ(term_openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    testing::internal::GetCapturedStdout();
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    pty_master_fd = master;
    console_start(0, frame_ms_bound);
    terminal_emulation.read_limit = 8; // several passes for what follows

    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "row" + std::to_string(i) + "\r\n";
    text += "end";
    ASSERT_EQ(write(slave, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    LoopState state = {};
    state.tick_reference = tick_clock_now();
    state.blink_countdown = 5;
    bool held_while_more_waited = false;
    auto started = std::chrono::steady_clock::now();
    while (console_cell(8, 2).glyph != 'd') {
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
            << "the last row, \"end\", was not shown";
        main_loop_pass(state);
        if (terminal_drawing_held())
            held_while_more_waited = true;
    }
    EXPECT_TRUE(held_while_more_waited);
    EXPECT_FALSE(terminal_drawing_held()) << "the pass that read the last bytes showed them";
    EXPECT_EQ(console_cell(7, 3).glyph, '7');

    // A key's echo, read on its own, is shown in the pass that reads it.
    ASSERT_EQ(write(slave, "x", 1), 1);
    started = std::chrono::steady_clock::now();
    while (console_cell(8, 3).glyph != 'x') {
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
            << "the echo was not shown";
        main_loop_pass(state);
        EXPECT_FALSE(terminal_drawing_held());
    }
    console_stop();
    close(slave);
    close(master);
    pty_master_fd = -1;
    teardown_display();
}

TEST(MainLoop, AShellThatFailsToStartEndsTheProgramWithStatusZero) {
    int status = run_loop_child("/nonexistent/ash", "");
    ASSERT_TRUE(WIFEXITED(status)) << describe_status(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The text a row of the layer shows, read back through the font: a cell whose
// white pixels form no printable glyph reads '?'; trailing blanks are cut.
std::string row_text(SDL_Surface* layer, int row) {
    std::string out;
    for (int col = 0; col < term_cols; ++col) {
        unsigned char rows[10];
        for (int y = 0; y < 10; ++y) {
            rows[y] = 0;
            for (int x = 0; x < 6; ++x) {
                const Uint8* p = static_cast<const Uint8*>(layer->pixels) +
                                 (row * 10 + y) * layer->pitch + (col * 6 + x) * 2;
                if (*reinterpret_cast<const Uint16*>(p) == 0xffff)
                    rows[y] |= static_cast<unsigned char>(0x80 >> x);
            }
        }
        char seen = '?';
        for (int c = ' '; c < 127 && seen == '?'; ++c)
            if (memcmp(font_table + c * 10, rows, 10) == 0)
                seen = static_cast<char>(c);
        out += seen;
    }
    return out.erase(out.find_last_not_of(' ') + 1);
}

SDL_Surface* kept_layer = nullptr;
int rows_fd = -1;
// Registered before the exit sequence, so run after it: the rows it left.
void report_rows() {
    std::string all;
    for (int row = 0; row < term_rows; ++row)
        all += row_text(kept_layer, row) + "\n";
    if (write(rows_fd, all.data(), all.size()) != static_cast<ssize_t>(all.size()))
        _exit(3);
}

// The rows shown once the program has ended over the program at path: the
// real main loop and exit sequence in a child; its exit status in *status.
std::vector<std::string> rows_at_the_end(const char* path, bool console, int* status) {
    int rows[2];
    EXPECT_EQ(pipe(rows), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(rows[0]);
        rows_fd = rows[1];
        setup_display();
        if (console)
            console_start(0, 0);
        kept_layer = text_surface;
        kept_layer->refcount++; // read after the exit sequence has shut SDL down
        atexit(report_rows);
        atexit(on_exit_sync);
        testing::internal::CaptureStdout();
        start_program(path);
        LoopState state = {tick_clock_now(), 5, false, false, false};
        for (;;)
            main_loop_pass(state);
    }
    close(rows[1]);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(rows[0], buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<size_t>(n));
    close(rows[0]);
    EXPECT_TRUE(reap_within(pid, 20, status)) << "the program over " << path << " did not end";
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

// The shell's last output, and why a program could not start, stand above the
// sync message however fast the shell ended after writing them.
void last_output_above_the_message(bool console) {
    TempDir dir;
    dir.write("many.sh", "#!/bin/sh\nseq 1 3000\necho last words\n");
    dir.write("few.sh", "#!/bin/sh\necho last words\n");
    chmod(dir.file("many.sh").c_str(), 0755);
    chmod(dir.file("few.sh").c_str(), 0755);
    const std::string message = "Syncing SD card, don't power off...done.";
    struct {
        std::string path;
        std::vector<std::string> above; // the rows right above the blank row and the message
    } cases[] = {
        {dir.file("many.sh"), {"2999", "3000", "last words"}},
        {dir.file("few.sh"), {"last words"}},
        {"/nonexistent/program", {"Unable to execve", ": No such file or directory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int status = -1;
        std::vector<std::string> rows = rows_at_the_end(c.path.c_str(), console, &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe_status(status);
        auto at = std::find(rows.begin(), rows.end(), message);
        ASSERT_NE(at, rows.end()) << "no sync message";
        size_t row = static_cast<size_t>(at - rows.begin());
        ASSERT_GE(row, c.above.size() + 1);
        EXPECT_EQ(rows[row - 1], "");
        std::vector<std::string> above(rows.begin() + static_cast<long>(row - 1 - c.above.size()),
                                       rows.begin() + static_cast<long>(row - 1));
        EXPECT_EQ(above, c.above);
    }
}

TEST(ShellEnd, TheLastOutputIsDrawnBeforeTheMessage) {
    last_output_above_the_message(false);
}

TEST(ShellEnd, TheLastOutputIsDrawnBeforeTheMessageInTheConsole) {
    last_output_above_the_message(true);
}

// Standard output sent to a file, as launchers do: the slave's path is in the
// file while the program runs, not only once it ends.
TEST(StandardOutput, EachLineReachesAFileAsItIsWritten) {
    TempDir dir;
    dir.write("dravilune.ini", "[GENERAL]\n");
    const std::string log = dir.file("log");
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (chdir(dir.path.c_str()) != 0 || !freopen(log.c_str(), "w", stdout))
            _exit(97);
        execl(DRAVILUNE_BINARY, "dravilune", "dravilune.ini", static_cast<char*>(nullptr));
        _exit(98);
    }
    std::string printed;
    bool running = true;
    for (int i = 0; i < 600 && running && printed.find("/dev/pts/") == std::string::npos; ++i) {
        usleep(50000);
        std::ifstream in(log);
        std::stringstream all;
        all << in.rdbuf();
        printed = all.str();
        running = waitpid(pid, nullptr, WNOHANG) == 0;
    }
    kill(pid, SIGKILL);
    int status;
    reap_within(pid, 10, &status);
    EXPECT_TRUE(running) << "the program ended first: " << printed;
    EXPECT_TRUE(std::regex_search(printed, std::regex("(^|\n)/dev/pts/[0-9]+\n"))) << printed;
}

TEST(PassWait, ATouchThatIsDownCutsTheWaitToThePollInterval) {
    const struct timeval reference = {100, 0};
    const struct {
        const char* name;
        struct timeval now;
        bool down;
        long sec, usec;
    } rows[] = {
        {"right after a tick, untouched", {100, 0}, false, 0, 90000},
        {"right after a tick, touched", {100, 0}, true, 0, touch_poll_ms * 1000},
        {"less left than the interval", {100, 80000}, true, 0, 10000},
        {"a second left, touched", {99, 90000}, true, 0, touch_poll_ms * 1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        struct timeval wait;
        ASSERT_TRUE(pass_wait(reference, row.now, row.down, &wait));
        EXPECT_EQ(wait.tv_sec, row.sec);
        EXPECT_EQ(wait.tv_usec, row.usec);
    }
    struct timeval wait;
    EXPECT_FALSE(pass_wait(reference, {200, 0}, true, &wait));
}

std::string touch_record(int pressure, int x, int y) {
    unsigned char bytes[16] = {0};
    const int fields[3] = {pressure, x, y};
    for (int i = 0; i < 3; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(fields[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>((fields[i] >> 8) & 0xFF);
    }
    return std::string(reinterpret_cast<char*>(bytes), 16);
}

// Raw y of a pixel row (the calibration inverted; raw y grows upwards).
int raw_y(int pixel_y) {
    return (240 - pixel_y) * 3750 / 240 + 200;
}

std::string scrolled;
void record_scroll(void*, int lines) {
    scrolled += std::to_string(lines) + " ";
}
const TouchTarget scroll_recorder = {nullptr, nullptr, record_scroll};

// Passes of the main loop against a quiet pseudo-terminal and a touchscreen
// whose records come through a FIFO: how many records each pass took.
class LoopTouch : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        testing::internal::CaptureStdout(); // the slave's path
        ASSERT_EQ(term_openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        testing::internal::GetCapturedStdout();
        pty_master_fd = master;
        fifo = dir.file("ts");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        writer = open(fifo.c_str(), O_RDWR);
        ASSERT_GT(writer, 0);
        reader = new VornaTouchscreen(fifo.c_str());
        ASSERT_TRUE(reader->OpenDevice());
        state.tick_reference = tick_clock_now();
        // The first pass runs a tick.
        state.tick_reference.tv_sec -= 1;
        state.blink_countdown = 5;
        state.touch_available = true;
        state.touchscreen = reader;
        scrolled.clear();
    }
    void TearDown() override {
        touch_set_target(nullptr);
        settings.vkeyboard_enabled = true;
        delete reader;
        close(writer);
        close(slave);
        close(master);
        pty_master_fd = -1;
        teardown_display();
    }
    void send(int pressure, int y) {
        std::string r = touch_record(pressure, 2075, raw_y(y));
        ASSERT_EQ(write(writer, r.data(), r.size()), 16);
    }
    int waiting() {
        int bytes = 0;
        ioctl(writer, FIONREAD, &bytes);
        return bytes / 16;
    }

    TempDir dir;
    std::string fifo;
    int master = -1, slave = -1, writer = -1;
    VornaTouchscreen* reader = nullptr;
    LoopState state;
};

// With gestures the touchscreen is read on the tick although the keyboard
// is off, and then on every pass while the stylus is down.
TEST_F(LoopTouch, ATouchThatIsDownIsReadOnEveryPass) {
    touch_set_target(&scroll_recorder);
    settings.vkeyboard_enabled = false;
    send(1, 50);
    send(1, 70);
    send(1, 90);
    send(0, 90);
    send(0, 90); // for a tick that may come after the release
    const int left[] = {4, 3, 2, 1};
    for (int expected : left) {
        main_loop_pass(state);
        EXPECT_EQ(waiting(), expected);
    }
    EXPECT_FALSE(touch_down());
    EXPECT_EQ(scrolled, "2 2 ");
}

// Without gestures the touchscreen is the keyboard's, read once per tick and
// only while the keyboard is on.
TEST_F(LoopTouch, WithoutGesturesOnlyTheTickReadsAndOnlyForTheKeyboard) {
    send(1, 220);
    send(1, 220);
    settings.vkeyboard_enabled = false;
    main_loop_pass(state);
    EXPECT_EQ(waiting(), 2);
    settings.vkeyboard_enabled = true;
    state.tick_reference.tv_sec -= 1;
    main_loop_pass(state);
    EXPECT_EQ(waiting(), 1);
    // A pass without a tick does not look, although the last sample was pressed.
    state.tick_reference = tick_clock_now();
    main_loop_pass(state);
    EXPECT_EQ(waiting(), 1);
    EXPECT_FALSE(touch_down());
}

} // namespace
