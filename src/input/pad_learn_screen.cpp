// The learning of the pad on the screen: its own events, its text, then the
// section saved and laid over the pad, and the screen as it was.
#include "input/pad_learn_screen.h"

#include <cstdio>
#include <vector>

#include <SDL.h>

#include "base/clock.h"
#include "display/display.h"
#include "emulation/emulation.h"
#include "input/event_queue.h"
#include "display/glyph_blit.h"
#include "input/input.h"
#include "keys/modifiers.h"
#include "input/pad_learn.h"
#include "input/pad_map.h"
#include "config/pad_section_file.h"
#include "screen/terminal.h"
#include "osk/vornakeyboard.h"

namespace {

const Uint16 text_colour = 0xFFFF;
const Uint16 ground_colour = 0x0000;
const Uint32 poll_ms = 20;

// The lines from one cell in from the top left, in a font, over an empty screen.
void show_lines(const std::vector<std::string>& lines, const BitmapFont& font) {
    if (!display_live())
        return;
    SDL_FillRect(screen_surface, nullptr, ground_colour);
    const int w = font.width, h = font.height;
    const int columns = screen_width / w;
    for (size_t r = 0; r < lines.size() && static_cast<int>(r + 1) * h < screen_height; ++r) {
        const std::string& line = lines[r];
        for (int c = 0; c < static_cast<int>(line.size()) && c + 1 < columns; ++c) {
            unsigned char glyph = static_cast<unsigned char>(line[c]);
            write_glyph(screen_surface, w + c * w, h + static_cast<int>(r) * h,
                        font.byte_glyph(glyph), w, h, text_colour, ground_colour);
        }
    }
    display_update(screen_surface, 0, 0, screen_width, screen_height);
}

// The screen of the terminal again: text and picture, the keyboard.
void show_terminal() {
    compose_rect(0, 0, screen_width, screen_height);
    if (keyboard_shown() && keyboard != nullptr) {
        keyboard->Draw();
        show_indicators();
    }
    // Pushes gathered for a frame are shown now: no output may come to show them.
    terminal_show(false);
}

// Takes the events waiting; false when a request to quit came, which is left
// for the main loop.
template <typename Take> bool take_events(Take take) {
    SDL_Event event;
    while (take_event(&event)) {
        if (event.type == SDL_QUIT) {
            SDL_PushEvent(&event);
            return false;
        }
        take(event);
    }
    return true;
}

} // namespace

bool pad_offer_run(const std::string& config_path, const std::string& pad_name,
                   const std::vector<std::string>& declined, const BitmapFont& font) {
    PadOffer offer;
    pad_offer_begin(offer, monotonic_ms32());
    show_lines(pad_offer_lines(offer, pad_name), font);
    while (offer.answer == PadOffer::waiting) {
        if (!take_events([&](const SDL_Event& e) { pad_offer_event(offer, e, monotonic_ms32()); }))
            break;
        pad_offer_tick(offer, monotonic_ms32());
        SDL_Delay(poll_ms);
    }
    show_terminal();
    if (offer.answer == PadOffer::declined) {
        std::vector<std::pair<std::string, std::string>> section;
        for (const std::string& name : declined)
            section.push_back({"declined", name});
        section.push_back({"declined", pad_name});
        if (write_section(config_path, pad_offer_section, section, "The declined offer"))
            printf("The pad \"%s\" is not offered its learning again: see [%s] in %s\n",
                   pad_name.c_str(), pad_offer_section, config_path.c_str());
        fflush(stdout);
    }
    return offer.answer == PadOffer::accepted;
}

void pad_learn_run(const std::string& config_path, const std::string& pad_name,
                   const BitmapFont& font) {
    PadLearning learning;
    pad_learn_begin(learning, pad_name, monotonic_ms32());
    std::vector<std::string> shown;
    bool quit = false;
    while (!pad_learn_done(learning) && !quit) {
        quit = !take_events(
            [&](const SDL_Event& e) { pad_learn_event(learning, e, monotonic_ms32()); });
        pad_learn_tick(learning, monotonic_ms32());
        std::vector<std::string> lines = pad_learn_lines(learning, monotonic_ms32());
        if (lines != shown) {
            show_lines(lines, font);
            shown = lines;
        }
        SDL_Delay(poll_ms);
    }
    if (!quit && !learning.taken.empty()) {
        auto section = pad_learn_section(learning);
        std::vector<std::string> lines = {"The pad's section:", ""};
        if (write_pad_section(config_path, section)) {
            printf("The pad's section was written into %s (the file before: %s.bak)\n",
                   config_path.c_str(), config_path.c_str());
            lines.push_back("saved in " + config_path.substr(0, 40));
        } else {
            lines.push_back("NOT saved: see the program's output");
        }
        fflush(stdout);
        pad_map_set(section);
        show_lines(lines, font);
        SDL_Delay(1500);
    }
    // The learning took every event while it ran, among them the release of
    // the SELECT held alone to begin it: the dispatcher lets SELECT go.
    pad_role_released(pad_select);
    show_terminal();
}
