// The desktop window's title as the program on the terminal sets it (OSC 0
// and OSC 2): "dravilune — TITLE", the title cut at window_title_bound bytes.
#pragma once

#include <cstddef>
#include <string>

const size_t window_title_bound = 96;

// The caption for a title the program gave: control characters and malformed
// UTF-8 dropped, cut on a character's start; "dravilune" alone for an empty one.
std::string window_title_caption(const std::string& title);
// The caption of the window from now on (nothing without a display).
void window_title_set(const std::string& title);
