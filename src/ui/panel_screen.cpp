// The console at the display's own pixels: the screen's size, the keyboard's scale.
#include "ui/panel_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "config/console_font.h"
#include "console/console_glyphs.h"
#include "display/display.h"
#include "display/display_rotate.h"
#include "display/display_scale.h"
#include "display/picture.h"
#include "display/window_scale.h"
#include "osk/vornabutton.h"
#include "osk/vornakeyboard.h"
#include "screen/terminal.h"
#include "ui/text_area.h"
#include "settings.h"

namespace {

// The largest screen made: past it the layers would take too much memory.
const int panel_side_limit = 4096;

// Whether SDL's video driver draws in a desktop's window rather than on a display of its own.
bool windowed_driver() {
    char name[32] = "";
    if (SDL_VideoDriverName(name, sizeof name) == nullptr)
        return true;
    static const char* const windowed[] = {"x11", "wayland", "windows", "cocoa", "quartz", "dummy"};
    for (const char* w : windowed)
        if (strcasecmp(name, w) == 0)
            return true;
    return false;
}

} // namespace

void panel_screen_size(int scale, bool own_display, bool sideways, int display_w, int display_h,
                       int* w, int* h) {
    if (sideways)
        std::swap(display_w, display_h);
    if (own_display && display_w > 0 && display_h > 0) {
        *w = std::min(display_w, panel_side_limit);
        *h = std::min(display_h, panel_side_limit);
        return;
    }
    int n = scale == display_scale_auto ? scale_for_display(display_w, display_h) : scale;
    n = std::max(1, n);
    *w = std::min(classic_screen_width * n, panel_side_limit);
    *h = std::min(classic_screen_height * n, panel_side_limit);
}

int keyboard_scale_for(int w, int h, int keyboard_scale) {
    int fits = std::max(1, std::min(w / classic_screen_width, h / classic_screen_height));
    if (keyboard_scale >= 1 && keyboard_scale <= fits)
        return keyboard_scale;
    return fits;
}

void keyboard_place(int h, int k, int* text_height, int* offset) {
    *offset = std::max(0, h - classic_screen_height * k);
    *text_height = std::min(h, classic_text_height_with_keyboard * k + *offset);
}

bool panel_screen_wanted() {
    return settings.console_emulation && (settings.console_font != nullptr || settings.font_auto);
}

// For font=auto on a screen w pixels wide: the shipped font chosen, made the
// console's; false for the built-in font.
static bool choose_auto_font(int w) {
    int index = auto_font_index(w, shipped_font_found, console_fonts().config_dir());
    if (index < 0)
        return false;
    std::string error;
    settings.console_font = console_fonts().font(shipped_fonts[index].name, &error);
    if (settings.console_font == nullptr) {
        fprintf(stderr, "%s; the built-in font is used\n", error.c_str());
        return false;
    }
    console_set_repertoire(ConsoleRepertoire::WholeFont);
    return true;
}

int panel_screen_prepare() {
    if (!panel_screen_wanted())
        return settings.window_scale;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int turn =
        settings.rotate == display_rotate_auto ? rotation_for_reported_display() : settings.rotate;
    int w = 0, h = 0;
    panel_screen_size(settings.window_scale, !windowed_driver() || settings.fullscreen,
                      turn == 90 || turn == 270, info != nullptr ? info->current_w : 0,
                      info != nullptr ? info->current_h : 0, &w, &h);
    if (settings.font_auto && !choose_auto_font(w)) {
        settings.font_auto = false;
        return settings.window_scale;
    }
    set_screen_size(w, h);
    const int k = keyboard_scale_for(w, h, settings.keyboard_scale);
    auto keyboard_font = std::make_shared<LoadedFont>();
    std::string error = keyboard_font->build_scaled(builtin_font_6x10, k);
    if (error.empty())
        settings.keyboard_font = keyboard_font;
    else
        fprintf(stderr, "%s: the keyboard is drawn unscaled\n", error.c_str());
    const int keyboard_scale = settings.keyboard_font != nullptr ? k : 1;
    // The keyboard's rows keep their places in its cells, the whole at the
    // screen's foot: the text ends above them.
    keyboard_place(h, keyboard_scale, &text_height_with_keyboard, &keyboard_offset_y);
    set_terminal_font(settings.console_font->font(), settings.vkeyboard_enabled);
    set_background_fit(w, text_height);
    return 1;
}

bool step_font_size(int direction) {
    if (settings.console_font == nullptr)
        return false;
    const BitmapFont& now = terminal_font();
    // The shipped sizes past the one in use, in the direction asked.
    auto past = [&now, direction](const ShippedFont& f) {
        int order = f.width != now.width ? f.width - now.width : f.height - now.height;
        return direction > 0 ? order > 0 : order < 0;
    };
    const std::string& dir = console_fonts().config_dir();
    const int step = direction > 0 ? 1 : -1;
    for (int i = direction > 0 ? 0 : shipped_font_count - 1; i >= 0 && i < shipped_font_count;
         i += step) {
        if (!past(shipped_fonts[i]) || screen_width / shipped_fonts[i].width < 1 ||
            text_height_with_keyboard / shipped_fonts[i].height < 1 || !shipped_font_found(i, dir))
            continue;
        std::string error;
        std::shared_ptr<LoadedFont> font = console_fonts().font(shipped_fonts[i].name, &error);
        if (font == nullptr) {
            fprintf(stderr, "%s\n", error.c_str());
            continue;
        }
        settings.console_font = font;
        return set_text_area_font(font->font(), keyboard_shown());
    }
    return false;
}
