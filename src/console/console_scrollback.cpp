// The console emulation's scrollback: the ring of lines and the view's offset into it.
#include "console/console_scrollback.h"

#include <algorithm>

// No storage is taken here: the first add_line allocates the whole ring, so set_width before that
// only notes the new width. A negative capacity counts as 0, for which add_line returns before its
// modulo by capacity.
void ConsoleScrollback::start(int line_capacity, int line_width) {
    lines.clear();
    capacity = std::max(line_capacity, 0);
    width = line_width;
    first = count = offset = 0;
}

void ConsoleScrollback::release() {
    // clear() would leave the vector holding its memory; swapping with an empty temporary gives it
    // back.
    std::vector<TextCell>().swap(lines);
}

void ConsoleScrollback::set_width(int line_width, const TextCell& blank) {
    if (line_width == width)
        return;
    std::vector<TextCell> relaid;
    if (!lines.empty()) {
        // The held lines are laid out oldest first from slot 0, which is why first is reset below.
        // With capacity 3 and first 2, slots 2, 0, 1 become 0, 1, 2.
        relaid.assign(static_cast<size_t>(capacity) * line_width, blank);
        int kept = std::min(width, line_width);
        for (int i = 0; i < count; ++i) {
            const TextCell* from = &lines[static_cast<size_t>((first + i) % capacity) * width];
            std::copy(from, from + kept, &relaid[static_cast<size_t>(i) * line_width]);
        }
    }
    lines.swap(relaid);
    width = line_width;
    first = 0;
}

void ConsoleScrollback::renumber_glyphs(const std::function<int(int glyph)>& renumber) {
    for (int i = 0; i < count; ++i) {
        TextCell* line = &lines[static_cast<size_t>((first + i) % capacity) * width];
        for (int c = 0; c < width; ++c)
            line[c].set_glyph(renumber(line[c].glyph()));
    }
}

TextCell* ConsoleScrollback::add_line() {
    if (capacity == 0)
        return nullptr;
    if (lines.empty())
        lines.resize(static_cast<size_t>(capacity) * width);
    int slot;
    if (count < capacity) {
        slot = (first + count) % capacity;
        ++count;
    } else {
        // In a full ring of 3 with first 0, slot 0 is handed out and slot 1 becomes the oldest.
        slot = first;
        first = (first + 1) % capacity;
    }
    return &lines[static_cast<size_t>(slot) * width];
}

bool ConsoleScrollback::page(int by) {
    // With 10 lines held and offset 8, paging by 5 stops at 10.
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
