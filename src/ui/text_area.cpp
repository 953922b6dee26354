// The text area switched at run time: font and keyboard, with the terminal resized to match.
#include "ui/text_area.h"

#include <cstdio>

#include <SDL.h>

#include "console/console.h"
#include "keys/modifiers.h"
#include "shell/pty.h"
#include "screen/terminal.h"
#include "osk/vornakeyboard.h"

void (*build_keyboard_for_text_area)() = nullptr;

bool set_text_area(int term_size, bool with_keyboard) {
    return set_text_area_font(builtin_font(term_size), with_keyboard);
}

bool set_text_area_font(BitmapFont font, bool with_keyboard) {
    if (!console_active() || !display_live())
        return false;
    if (with_keyboard && keyboard == nullptr) {
        if (build_keyboard_for_text_area != nullptr)
            build_keyboard_for_text_area();
        if (keyboard == nullptr)
            return false;
    }
    SDL_Surface* layer =
        create_text_layer(with_keyboard ? text_height_with_keyboard : screen_height);
    if (layer == nullptr)
        return false;
    // The same colour key as the layer made at start-up.
    Uint32 key = static_cast<Uint16>(default_bg);
    if (text_surface->flags & SDL_SRCCOLORKEY) {
        key = text_surface->format->colorkey;
        SDL_SetColorKey(layer, SDL_SRCCOLORKEY, key);
    }
    SDL_FillRect(layer, nullptr, key);
    erase_cursor();
    SDL_FreeSurface(text_surface);
    text_surface = layer;
    set_terminal_font(font, with_keyboard);
    set_keyboard_shown(with_keyboard);
    // The picture wherever the text and the keyboard no longer are.
    compose_rect(0, 0, screen_width, screen_height);
    if (with_keyboard) {
        keyboard->Draw();
        show_indicators();
    }
    console_resize(term_rows, term_cols);
    set_window_size(term_rows, term_cols);
    return true;
}

void switch_font() {
    set_text_area_font(next_builtin_font(terminal_font()), keyboard_shown());
}

void switch_keyboard() {
    set_text_area_font(terminal_font(), !keyboard_shown());
}
