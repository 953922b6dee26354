// The console emulation's colours: its palette of 16, the cube and the greys.
#include "console/console_palette.h"

#include "screen/terminal.h"

namespace {

int chosen[16];
bool chosen_set = false;

// The program's palette while no console's is in use.
ConsolePalette own_palette;
ConsolePalette* in_use = &own_palette;

} // namespace

// Normal colours at 0xAA a lit channel, brown with half its green, bright ones
// at 0x55 and 0xFF.
const int linux_console_palette[16] = {
    nearest_rgb565(0x00, 0x00, 0x00), nearest_rgb565(0xAA, 0x00, 0x00),
    nearest_rgb565(0x00, 0xAA, 0x00), nearest_rgb565(0xAA, 0x55, 0x00),
    nearest_rgb565(0x00, 0x00, 0xAA), nearest_rgb565(0xAA, 0x00, 0xAA),
    nearest_rgb565(0x00, 0xAA, 0xAA), nearest_rgb565(0xAA, 0xAA, 0xAA),
    nearest_rgb565(0x55, 0x55, 0x55), nearest_rgb565(0xFF, 0x55, 0x55),
    nearest_rgb565(0x55, 0xFF, 0x55), nearest_rgb565(0xFF, 0xFF, 0x55),
    nearest_rgb565(0x55, 0x55, 0xFF), nearest_rgb565(0xFF, 0x55, 0xFF),
    nearest_rgb565(0x55, 0xFF, 0xFF), nearest_rgb565(0xFF, 0xFF, 0xFF)};

// Channels must lie in 0-255, since a larger one would spill into its neighbour's bits. 0xAA,
// 0x55, 0 gives 21, 21, 0, packed as 0xAAA0.
int console_rgb565(int red, int green, int blue) {
    return ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
}

int console_bright_form(int colour) {
    int r = (colour >> 11) & 0x1F, g = (colour >> 5) & 0x3F, b = colour & 0x1F;
    // The division rounds down: 21 becomes 24, 0 becomes 10, and 29 or more stays put.
    r += (0x1F - r) / 3;
    g += (0x3F - g) / 3;
    b += (0x1F - b) / 3;
    return (r << 11) | (g << 5) | b;
}

// Needs 16 entries unless null. The palette in use changes only at the next console_palette_reset.
void console_palette_choose(const int* colours) {
    chosen_set = colours != nullptr;
    for (int i = 0; i < 16 && chosen_set; ++i)
        chosen[i] = colours[i] & 0xFFFF;
}

void ConsolePalette::reset() {
    if (chosen_set) {
        for (int i = 0; i < 16; ++i)
            colours[i] = chosen[i];
        return;
    }
    for (int i = 0; i < 8; ++i) {
        colours[i] = sgr_palette[i] & 0xFFFF;
        colours[i + 8] = console_bright_form(colours[i]);
    }
}

void ConsolePalette::set(int index, int red, int green, int blue) {
    if (index >= 0 && index < 16)
        colours[index] = console_rgb565(red, green, blue);
}

void console_palette_use(ConsolePalette* new_palette) {
    if (new_palette == nullptr && in_use != &own_palette)
        own_palette = *in_use;
    in_use = new_palette != nullptr ? new_palette : &own_palette;
}

ConsolePalette* console_palette_in_use() {
    return in_use;
}

void console_palette_reset() {
    in_use->reset();
}

int console_colour(int index) {
    if (index < 0 || index > 255)
        return default_fg & 0xFFFF;
    if (index < 16)
        return (*in_use)[index];
    if (index < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        int i = index - 16;
        return console_rgb565(level[i / 36], level[(i / 6) % 6], level[i % 6]);
    }
    int grey = 8 + 10 * (index - 232);
    return console_rgb565(grey, grey, grey);
}
