// Whether a display server owns the screen that SDL's framebuffer driver would draw on.
#include "display/display_server.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

static bool is_socket(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// WAYLAND_DISPLAY: a socket's name in XDG_RUNTIME_DIR, or its absolute path.
static bool wayland_running(const char* name) {
    if (name[0] == '/')
        return is_socket(name);
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && runtime[0] == '/' && is_socket(std::string(runtime) + "/" + name);
}

// DISPLAY: [host]:number[.screen], served here through x11_sockets/Xnumber
// when the host is empty or "unix".
static bool x11_running(const std::string& display, const char* x11_sockets) {
    size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return false;
    std::string number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return is_socket(std::string(x11_sockets) + "/X" + number);
}

std::string display_server_running(const char* x11_sockets) {
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && wayland[0] != '\0' && wayland_running(wayland))
        return std::string("WAYLAND_DISPLAY=") + wayland;
    const char* display = getenv("DISPLAY");
    if (display != nullptr && x11_running(display, x11_sockets))
        return std::string("DISPLAY=") + display;
    return std::string();
}

bool is_framebuffer_driver(const char* name) {
    return name != nullptr && strcmp(name, "fbcon") == 0;
}
