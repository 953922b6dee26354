/*
 * Keeps the scrollback in one flat array used as a ring, where first is the oldest line's slot,
 * count the lines held and offset how far back the view is.
 */
#include "console_scrollback.h"

#include <algorithm>

void ConsoleScrollback::start(int line_capacity, int line_width) {
    lines.clear();
    capacity = std::max(line_capacity, 0);
    width = line_width;
    first = count = offset = 0;
}

void ConsoleScrollback::release() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<TextCell>().swap(lines);
}

TextCell* ConsoleScrollback::add_line() {
    if (capacity == 0)
        return nullptr;
    // The cells are allocated when the first line is added, not in start.
    if (lines.empty())
        lines.resize(static_cast<size_t>(capacity) * width);
    int slot;
    if (count < capacity) {
        slot = (first + count) % capacity;
        ++count;
    } else {
        // Full: the oldest line's slot is reused. With capacity 3 and first 2, slot is 2 and first
        // wraps to 0.
        slot = first;
        first = (first + 1) % capacity;
    }
    return &lines[static_cast<size_t>(slot) * width];
}

bool ConsoleScrollback::page(int by) {
    // With count 5 and offset 3, paging by 4 stops at 5.
    int paged = std::max(0, std::min(offset + by, count));
    if (paged == offset)
        return false;
    offset = paged;
    return true;
}

bool ConsoleScrollback::return_to_live_screen() {
    if (offset == 0)
        return false;
    offset = 0;
    return true;
}
