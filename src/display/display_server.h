// Whether a display server owns the screen that SDL's framebuffer driver would draw on.
#pragma once

#include <string>

// The display server whose socket shows it running on this machine, as the
// environment names it ("WAYLAND_DISPLAY=wayland-0" or "DISPLAY=:0"); empty
// when none does. A variable left over from a server that is gone, or a
// DISPLAY on another host (as ssh's forwarding sets), names none.
std::string display_server_running(const char* x11_sockets = "/tmp/.X11-unix");
// Whether an SDL video driver's name is that of SDL 1.2's framebuffer driver.
bool is_framebuffer_driver(const char* name);
