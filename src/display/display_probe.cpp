// Which of SDL's video drivers can show the program here, each step said in one line.
#include "display/display_probe.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

DisplayProbeInput display_probe_input_here() {
    DisplayProbeInput input;
    input.wayland_display = getenv("WAYLAND_DISPLAY");
    input.xdg_runtime_dir = getenv("XDG_RUNTIME_DIR");
    return input;
}

// Whether a server accepts a connection on the socket at path.
static bool socket_answers(const std::string& path) {
    struct sockaddr_un address = {};
    if (path.size() >= sizeof address.sun_path)
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bool answers = connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// The Wayland step: WAYLAND_DISPLAY is a socket's name under XDG_RUNTIME_DIR
// or an absolute path; libwayland's own default is "wayland-0".
static bool probe_wayland(const DisplayProbeInput& input, std::string& line) {
    std::string name = input.wayland_display != nullptr && input.wayland_display[0] != '\0'
                           ? input.wayland_display
                           : "wayland-0";
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else if (input.xdg_runtime_dir == nullptr || input.xdg_runtime_dir[0] != '/') {
        line = "Display: Wayland not taken: the socket " + name +
               " is no absolute path and XDG_RUNTIME_DIR is not set.";
        return false;
    } else {
        path = std::string(input.xdg_runtime_dir) + "/" + name;
    }
    if (socket_answers(path)) {
        line = "Display: Wayland taken: the compositor's socket " + path + " answers.";
        return true;
    }
    line = "Display: Wayland not taken: no compositor answers on " + path + ".";
    return false;
}

static bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The first of dev/dri/card*, empty where there is none.
static std::string drm_card(const std::string& dev) {
    std::string dri = dev + "/dri";
    DIR* folder = opendir(dri.c_str());
    if (folder == nullptr)
        return std::string();
    std::string first;
    while (struct dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name.compare(0, 4, "card") == 0 && (first.empty() || name < first))
            first = name;
    }
    closedir(folder);
    return first.empty() ? first : dri + "/" + first;
}

DisplayProbe display_probe(const DisplayProbeInput& input) {
    DisplayProbe probe;
    std::string line;
    probe.wayland = probe_wayland(input, line);
    probe.lines.push_back(line);

    std::string fb = input.dev + "/fb0";
    bool has_fb = exists(fb);
    if (!has_fb)
        line = "Display: framebuffer not taken: there is no " + fb + ".";
    else if (probe.wayland)
        line = "Display: framebuffer not taken: a compositor holds the display of " + fb + ".";
    else
        line = "Display: framebuffer taken: " + fb + " is there and no compositor holds it.";
    probe.framebuffer = has_fb && !probe.wayland;
    probe.lines.push_back(line);

    std::string card = drm_card(input.dev);
    if (card.empty())
        line = "Display: bare KMS not taken: there is no DRM card " + input.dev + "/dri/card*.";
    else if (probe.wayland)
        line = "Display: bare KMS not taken: a compositor holds the display of " + card + ".";
    else if (has_fb)
        line = "Display: bare KMS not taken: " + card + " is there, but so is " + fb + ".";
    else
        line = "Display: bare KMS taken: " + card + " is there and no framebuffer.";
    probe.kms = !card.empty() && !probe.wayland && !has_fb;
    probe.lines.push_back(line);
    return probe;
}

bool display_probe_any(const DisplayProbe& probe) {
    return probe.wayland || probe.framebuffer || probe.kms;
}
