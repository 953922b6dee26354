// Which of SDL's video drivers can show the program here, each step said in one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "display/display_probe.h"

namespace {

// A stand-in tree: a runtime folder and a device folder, removed at the end.
struct Tree {
    std::string root;
    std::string runtime, dev;
    std::vector<int> sockets;
    Tree() {
        char name[] = "/tmp/dravilune-probe.XXXXXX";
        root = mkdtemp(name);
        runtime = root + "/run";
        dev = root + "/dev";
        mkdir(runtime.c_str(), 0700);
        mkdir(dev.c_str(), 0755);
    }
    ~Tree() {
        for (int fd : sockets)
            close(fd);
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    void touch(const std::string& path) { std::ofstream(path).put('\0'); }
    // A socket at path; listening as a compositor's, or bound and left
    // unanswered as one whose compositor is gone.
    void socket_at(const std::string& path, bool listening) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            ASSERT_EQ(listen(fd, 1), 0);
        }
        sockets.push_back(fd);
    }
    DisplayProbeInput input(const char* wayland, bool with_runtime) {
        DisplayProbeInput in;
        in.wayland_display = wayland;
        in.xdg_runtime_dir = with_runtime ? runtime.c_str() : nullptr;
        in.dev = dev;
        return in;
    }
};

std::string joined(const DisplayProbe& probe) {
    std::string text;
    for (const std::string& line : probe.lines)
        text += line + "\n";
    return text;
}

TEST(DisplayProbe, EachPathTakenWhereItCanShowAndNamedWhereNot) {
    struct Case {
        const char* what;
        const char* wayland; // WAYLAND_DISPLAY; "@" the absolute path of the socket
        bool listening;      // a socket wayland-1 under the runtime folder, listening
        bool stale;          // the socket there, nobody listening
        bool fb, card;
        bool want_wayland, want_fb, want_kms;
        const char* said; // a piece the lines must hold
    };
    const Case cases[] = {
        {"a compositor beside a framebuffer", "wayland-1", true, false, true, true, true, false,
         false, "framebuffer not taken: a compositor holds the display of"},
        {"the socket by its absolute path", "@", true, false, false, false, true, false, false,
         "Wayland taken: the compositor's socket"},
        {"a socket left by a compositor that is gone", "wayland-1", false, true, true, false, false,
         true, false, "Wayland not taken: no compositor answers on"},
        {"the framebuffer with a DRM card", nullptr, false, false, true, true, false, true, false,
         "bare KMS not taken:"},
        {"a DRM card and no framebuffer", "wayland-1", false, false, false, true, false, false,
         true, "bare KMS taken:"},
        {"nothing at all", nullptr, false, false, false, false, false, false, false,
         "there is no DRM card"},
    };
    for (const Case& c : cases) {
        Tree tree;
        std::string socket = tree.runtime + "/wayland-1";
        if (c.listening || c.stale)
            tree.socket_at(socket, c.listening);
        if (c.fb)
            tree.touch(tree.dev + "/fb0");
        if (c.card) {
            mkdir((tree.dev + "/dri").c_str(), 0755);
            tree.touch(tree.dev + "/dri/renderD128");
            tree.touch(tree.dev + "/dri/card1");
            tree.touch(tree.dev + "/dri/card0");
        }
        bool absolute = c.wayland != nullptr && c.wayland[0] == '@';
        DisplayProbe probe =
            display_probe(tree.input(absolute ? socket.c_str() : c.wayland, !absolute));
        std::string text = joined(probe);
        EXPECT_EQ(probe.wayland, c.want_wayland) << c.what << "\n" << text;
        EXPECT_EQ(probe.framebuffer, c.want_fb) << c.what << "\n" << text;
        EXPECT_EQ(probe.kms, c.want_kms) << c.what << "\n" << text;
        EXPECT_EQ(display_probe_any(probe), c.want_wayland || c.want_fb || c.want_kms) << c.what;
        EXPECT_NE(text.find(c.said), std::string::npos) << c.what << "\n" << text;
        ASSERT_EQ(probe.lines.size(), 3u) << c.what;
        for (const std::string& line : probe.lines)
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        if (c.card && c.want_kms) {
            EXPECT_NE(text.find(tree.dev + "/dri/card0 is there"), std::string::npos) << text;
        }
    }
}

TEST(DisplayProbe, WithoutRuntimeFolderARelativeSocketIsNotLookedFor) {
    Tree tree;
    tree.socket_at(tree.runtime + "/wayland-0", true);
    // Unset, the name is libwayland's own default, looked for under the runtime folder.
    EXPECT_TRUE(display_probe(tree.input(nullptr, true)).wayland);
    DisplayProbe probe = display_probe(tree.input("wayland-0", false));
    EXPECT_FALSE(probe.wayland);
    EXPECT_NE(probe.lines[0].find("XDG_RUNTIME_DIR is not set"), std::string::npos)
        << probe.lines[0];
}

} // namespace
