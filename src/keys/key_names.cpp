// The USB keyboard's keys by name: SDL's names, and short ones for the modifiers.
#include "keys/key_names.h"

#include <SDL.h>

namespace {

const struct {
    const char* name;
    SDLKey sym;
} short_names[] = {
    {"lctrl", SDLK_LCTRL},   {"rctrl", SDLK_RCTRL}, {"lshift", SDLK_LSHIFT},
    {"rshift", SDLK_RSHIFT}, {"lalt", SDLK_LALT},   {"ralt", SDLK_RALT},
    {"lmeta", SDLK_LMETA},   {"rmeta", SDLK_RMETA}, {"lsuper", SDLK_LSUPER},
    {"rsuper", SDLK_RSUPER},
};

// The name as the file writes it: lower case, underscores for spaces.
std::string written(const char* name) {
    std::string text;
    // Only ASCII capitals are lowered, independent of the locale: "Page Up" becomes "page_up".
    for (const char* p = name; *p != '\0'; ++p) {
        char c = *p == ' ' ? '_' : *p;
        text += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

} // namespace

int key_named(const std::string& name) {
    // The wanted name goes through the same conversion as SDL's names, so spaces and capitals in
    // it match too.
    std::string wanted = written(name.c_str());
    if (wanted.empty())
        return SDLK_UNKNOWN;
    for (const auto& s : short_names)
        if (wanted == s.name)
            return s.sym;
    // The scan runs upwards and stops at the first match, so a name shared by several keys means
    // the lowest symbol.
    for (int sym = SDLK_FIRST + 1; sym < SDLK_LAST; ++sym) {
        const char* sdl_name = SDL_GetKeyName(static_cast<SDLKey>(sym));
        // SDL answers "unknown key" for symbols it has no name for. Without the last test that
        // text would match the first such symbol.
        if (sdl_name != nullptr && wanted == written(sdl_name) && wanted != "unknown_key")
            return sym;
    }
    return SDLK_UNKNOWN;
}

std::string key_name(int sym) {
    for (const auto& s : short_names)
        if (s.sym == sym)
            return s.name;
    // The range is checked before SDL is asked, because its names are looked up by symbol.
    if (sym <= SDLK_FIRST || sym >= SDLK_LAST)
        return "unknown_key";
    return written(SDL_GetKeyName(static_cast<SDLKey>(sym)));
}
