// The USB keyboard's keys by name, as the configuration file writes them.
#pragma once

#include <string>

// The key a name means: SDL's name of it ("space", "left ctrl", "page up"),
// with an underscore for each space, or the short names of the modifiers
// ("lctrl", "rctrl", "lshift", "rshift", "lalt", "ralt", "lmeta", "rmeta",
// "lsuper", "rsuper"); case does not matter. 0 (SDLK_UNKNOWN) for none.
// SDL names the keys once its video has started.
int key_named(const std::string& name);
// The name key_named takes for a key: the short name of a modifier, else
// SDL's name with underscores for spaces.
std::string key_name(int sym);
