// The values the configuration file yields: written only while it is read
// (config), read by whoever needs them. What changes at run time is kept by
// the unit it belongs to (the keyboard shown or hidden: the on-screen keyboard's).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "screen/font_load.h"
#include "shell/shell.h"

struct Settings {
    bool vkeyboard_enabled = true;
    bool usb_auto = true;
    bool switch_keys = false;
    char* background_path = nullptr;
    // GENERAL "emulation" is "linux": the full console emulation instead of the interpreter.
    bool console_emulation = false;
    // GENERAL "scrollback": lines kept for the console emulation, 0 to scrollback_bound.
    int scrollback_lines = 1000;
    // GENERAL "sessions": shells kept side by side, 1 to sessions_bound, in the
    // console emulation alone (the built-in mode keeps 1).
    int sessions = 1;
    // GENERAL "scale": the window's size in multiples of 320x240, 1 to window_scale_max.
    int window_scale = 1;
    // GENERAL "rotate": 0, 90, 180, 270 (counter-clockwise) or display_rotate_auto.
    int rotate = 0;
    // GENERAL "fullscreen" is "true": the video mode is asked for full screen
    // (a compositor's window fills its output), and with a font file the
    // screen is the display's size, as on a display of the program's own.
    bool fullscreen = false;
    // GENERAL "rotate_pad" is not "false": the pad's directions turn with the picture.
    bool rotate_pad = true;
    // GENERAL "frame_ms": while output keeps coming, either emulation shows its
    // text at most once every this many ms; 0 (the default): the console after
    // every read, the built-in interpreter every change at once.
    int frame_ms = 0;
    // GENERAL "bell": "none" turns off the console emulation's flash at BEL.
    bool bell_flash = true;
    // GENERAL "pad_log" is "true": each joystick event printed as a PAD entry.
    bool pad_log = false;
    // GENERAL "pad_learn" is "offer": a pad the PAD section does not name is
    // offered its learning at start-up, and SELECT held alone starts it later.
    bool pad_learn_offer = false;
    // Section PAD present, and its entries (key, value) in the file's order.
    bool pad_section = false;
    std::vector<std::pair<std::string, std::string>> pad_entries;
    // The shell's locale (GENERAL "locale", for the console emulation's
    // shell alone) and HOME (GENERAL "home"); start_shell adds the program
    // and the size.
    ShellDescription shell;
    // Section PAD_OFFER's "declined" values: the pads whose offer was declined.
    std::vector<std::string> pad_declined;
    // GENERAL "font" and "font_fallback", for the console emulation alone: the
    // font read, or null for the built-in fonts of term_size.
    std::shared_ptr<LoadedFont> console_font;
    // GENERAL "font" is "auto": the console's font chosen once the display's size is known.
    bool font_auto = false;
    // GENERAL "keyboard_scale": the on-screen keyboard blown up this many
    // times on a screen larger than the classic one; 0, the largest that fits.
    int keyboard_scale = 0;
    // The built-in font blown up for the keyboard on such a screen, else null.
    std::shared_ptr<LoadedFont> keyboard_font;
};

extern Settings settings;

const int scrollback_bound = 10000;
const int frame_ms_bound = 1000;
const int sessions_bound = 9;
