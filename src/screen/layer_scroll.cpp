// The text layer's scrolling, at once or deferred while pushes are held.
#include "screen/layer_scroll.h"

#include <cstring>
#include <vector>

#include "screen/terminal.h"

namespace {

bool scrolls_deferred = false;
// The rows that left the last row since the layer was last settled, oldest
// first, in a ring of term_rows - 1 rows: no more can stay on the layer.
std::vector<Uint8> ring;
int ring_rows = 0;
int ring_first = 0;
int ring_count = 0;
size_t ring_row_bytes = 0;
// Rows scrolled since the layer was last settled; the layer they belong to.
long long pending = 0;
SDL_Surface* pending_layer = nullptr;

size_t row_bytes() {
    return static_cast<size_t>(cell_height) * text_surface->pitch;
}

Uint8* layer_row(int text_row) {
    return static_cast<Uint8*>(text_surface->pixels) + text_row * row_bytes();
}

void fill_rows(int first, int count, Uint16 colour) {
    SDL_Rect r = {0, static_cast<Sint16>(first * cell_height), static_cast<Uint16>(screen_width),
                  static_cast<Uint16>(count * cell_height)};
    SDL_FillRect(text_surface, &r, colour);
}

// The next slot of the ring, the oldest row given up when it is full.
Uint8* ring_slot() {
    int at = (ring_first + ring_count) % ring_rows;
    if (ring_count < ring_rows)
        ++ring_count;
    else
        ring_first = (ring_first + 1) % ring_rows;
    return ring.data() + static_cast<size_t>(at) * ring_row_bytes;
}

void scroll_at_once(int k, Uint16 colour) {
    if (k < term_rows && lock_surface(text_surface)) {
        memmove(layer_row(0), layer_row(k), (term_rows - k) * row_bytes());
        unlock_surface(text_surface);
    }
    fill_rows(term_rows - k, k, colour);
}

} // namespace

void layer_scroll_defer(bool deferred) {
    if (!deferred)
        layer_settle();
    scrolls_deferred = deferred;
}

void layer_scroll_up(int k, Uint16 colour) {
    if (text_surface == nullptr || k < 1)
        return;
    if (k > term_rows)
        k = term_rows;
    if (!scrolls_deferred || term_rows < 2) {
        scroll_at_once(k, colour);
        return;
    }
    if (pending_layer != text_surface || ring_rows != term_rows - 1 ||
        ring_row_bytes != row_bytes()) {
        // Another layer or grid: nothing pending belongs to it.
        pending = 0;
        ring_rows = term_rows - 1;
        ring_row_bytes = row_bytes();
        ring.assign(static_cast<size_t>(ring_rows) * ring_row_bytes, 0);
        ring_first = ring_count = 0;
        pending_layer = text_surface;
    }
    if (!lock_surface(text_surface)) {
        layer_settle();
        scroll_at_once(k, colour);
        return;
    }
    memcpy(ring_slot(), layer_row(term_rows - 1), ring_row_bytes);
    unlock_surface(text_surface);
    // The blank rows that pass through the last row on their way up.
    int blanks = k - 1 < ring_rows ? k - 1 : ring_rows;
    if (blanks > 0) {
        fill_rows(term_rows - 1, 1, colour);
        for (int i = 0; i < blanks; ++i)
            memcpy(ring_slot(), layer_row(term_rows - 1), ring_row_bytes);
    }
    fill_rows(term_rows - 1, 1, colour);
    pending += k;
}

void layer_settle() {
    if (pending == 0)
        return;
    long long scrolled = pending;
    pending = 0;
    if (pending_layer != text_surface || text_surface == nullptr || ring_row_bytes != row_bytes() ||
        ring_rows != term_rows - 1) {
        ring_first = ring_count = 0;
        return;
    }
    // Rows 0 .. term_rows - 2 become the last of: those rows as they stand,
    // then the rows that left the last row.
    int kept = ring_rows - static_cast<int>(scrolled < ring_rows ? scrolled : ring_rows);
    if (lock_surface(text_surface)) {
        if (kept > 0)
            memmove(layer_row(0), layer_row(ring_rows - kept), kept * ring_row_bytes);
        for (int i = 0; i < ring_count; ++i) {
            const Uint8* row =
                ring.data() + static_cast<size_t>((ring_first + i) % ring_rows) * ring_row_bytes;
            memcpy(layer_row(kept + i), row, ring_row_bytes);
        }
        unlock_surface(text_surface);
    }
    ring_first = ring_count = 0;
}
