// Whether a display server owns the screen that SDL's framebuffer driver would draw on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "display/display_server.h"
#include "test_support.h"

namespace {

// A listening socket at path, as a server leaves it.
int listen_at(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path) << path;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0) << path;
    EXPECT_EQ(listen(fd, 1), 0);
    return fd;
}

// The three variables as they were, put back at the end of the scope.
struct SavedEnvironment {
    SavedEnvironment() {
        for (int i = 0; i < 3; ++i) {
            const char* value = getenv(names[i]);
            had[i] = value != nullptr;
            values[i] = had[i] ? value : "";
        }
    }
    ~SavedEnvironment() {
        for (int i = 0; i < 3; ++i)
            had[i] ? setenv(names[i], values[i].c_str(), 1) : unsetenv(names[i]);
    }
    const char* names[3] = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY"};
    bool had[3];
    std::string values[3];
};

void set_or_unset(const char* name, const char* value) {
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
}

TEST(DisplayServer, NamedOnlyWhileItsSocketIsThere) {
    SavedEnvironment saved;
    TempDir dir;
    const std::string runtime = dir.file("run"), x11 = dir.file("x11");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(x11.c_str(), 0755), 0);
    int sockets[] = {listen_at(runtime + "/wayland-1"), listen_at(x11 + "/X7"),
                     listen_at(dir.file("elsewhere"))};
    dir.write("x11/X8", "a file, not a socket");
    const std::string elsewhere = dir.file("elsewhere");
    struct {
        const char* wayland;
        const char* runtime;
        const char* display;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, ""},
        {"wayland-1", runtime.c_str(), nullptr, "WAYLAND_DISPLAY=wayland-1"},
        {"wayland-2", runtime.c_str(), nullptr, ""}, // left over
        {"wayland-1", nullptr, nullptr, ""},         // nowhere to look
        {elsewhere.c_str(), nullptr, nullptr, "WAYLAND_DISPLAY=" + elsewhere},
        {"", runtime.c_str(), ":7", "DISPLAY=:7"},
        {nullptr, nullptr, ":7.0", "DISPLAY=:7.0"},
        {nullptr, nullptr, "unix:7", "DISPLAY=unix:7"},
        {nullptr, nullptr, ":9", ""},          // no server
        {nullptr, nullptr, ":8", ""},          // not a socket
        {nullptr, nullptr, "localhost:7", ""}, // through the network: ssh's forwarding
        {nullptr, nullptr, "remote:7.0", ""},
        {nullptr, nullptr, ":x", ""},
        {nullptr, nullptr, "", ""},
        {"wayland-1", runtime.c_str(), ":7", "WAYLAND_DISPLAY=wayland-1"},
        {"wayland-2", runtime.c_str(), ":7", "DISPLAY=:7"},
    };
    for (const auto& c : cases) {
        set_or_unset("WAYLAND_DISPLAY", c.wayland);
        set_or_unset("XDG_RUNTIME_DIR", c.runtime);
        set_or_unset("DISPLAY", c.display);
        EXPECT_EQ(display_server_running(x11.c_str()), c.expected)
            << (c.wayland ? c.wayland : "-") << " " << (c.display ? c.display : "-");
    }
    for (int fd : sockets)
        close(fd);
}

TEST(DisplayServer, TheFramebufferDriverByName) {
    EXPECT_TRUE(is_framebuffer_driver("fbcon"));
    for (const char* other : {"x11", "dummy", "wayland", "KMSDRM", "", "fbcon2"})
        EXPECT_FALSE(is_framebuffer_driver(other)) << other;
    EXPECT_FALSE(is_framebuffer_driver(nullptr));
}

// The program told to draw on the framebuffer while a display server runs:
// it says so on standard output and ends before SDL starts, with status 1.
TEST(DisplayServer, TheProgramSaysSoAndEnds) {
    TempDir dir;
    const std::string runtime = dir.file("run");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    int server = listen_at(runtime + "/wayland-5");
    dir.write("dravilune.ini", "[GENERAL]\n");
    const std::string log = dir.file("log");
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "fbcon", 1);
        setenv("SDL_FBDEV", dir.file("no-framebuffer").c_str(), 1);
        setenv("WAYLAND_DISPLAY", "wayland-5", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (chdir(dir.path.c_str()) != 0 || !freopen(log.c_str(), "w", stdout))
            _exit(97);
        execl(DRAVILUNE_BINARY, "dravilune", "dravilune.ini", static_cast<char*>(nullptr));
        _exit(98);
    }
    int status = -1;
    ASSERT_TRUE(reap_within(pid, 30, &status));
    close(server);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << describe_status(status);
    std::string printed;
    FILE* f = fopen(log.c_str(), "r");
    ASSERT_NE(f, nullptr);
    for (int c; (c = fgetc(f)) != EOF;)
        printed += static_cast<char>(c);
    fclose(f);
    EXPECT_EQ(printed.find("A display server owns the screen (WAYLAND_DISPLAY=wayland-5)"), 0u)
        << printed;
    EXPECT_EQ(printed.find("Unable to"), std::string::npos) << "SDL was started: " << printed;
}

} // namespace
