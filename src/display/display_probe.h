// Which of SDL's video drivers can show the program here, each step said in one line.
#pragma once

#include <string>
#include <vector>

// What the probe looks at: the environment's Wayland variables (null where
// unset) and the folder that holds the device nodes, passed in so that a
// stand-in tree can take their place.
struct DisplayProbeInput {
    const char* wayland_display = nullptr;
    const char* xdg_runtime_dir = nullptr;
    std::string dev = "/dev";
};

struct DisplayProbe {
    bool wayland = false;     // a compositor's socket answers
    bool framebuffer = false; // fb0 is there and no compositor holds the display
    bool kms = false;         // a DRM card is there and no framebuffer
    // One line per display path: what was tried and why it was or was not taken.
    std::vector<std::string> lines;
};

// The input of the probe as this process sees it.
DisplayProbeInput display_probe_input_here();
DisplayProbe display_probe(const DisplayProbeInput& input);
// Whether any display path can show.
bool display_probe_any(const DisplayProbe& probe);
