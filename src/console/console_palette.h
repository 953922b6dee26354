// The console emulation's colours: the 16 of its palette, which programs may
// change, then the 256-colour cube and greys, all as RGB565; and the reading
// of colours written as 8-bit channels, which the configuration shares.
#pragma once

#include "base/hex.h"

// RGB565 of 8-bit channels, each cut to its top bits.
int console_rgb565(int red, int green, int blue);
// RGB565 of 8-bit channels, each to the nearest of its 32 or 64 steps.
constexpr int nearest_level(int value, int levels) {
    return (value * (levels - 1) + 127) / 255;
}
constexpr int nearest_rgb565(int red, int green, int blue) {
    return nearest_level(red, 32) << 11 | nearest_level(green, 64) << 5 | nearest_level(blue, 32);
}
// The bright form of a colour: each channel a third of the way on towards full.
int console_bright_form(int colour);

// The Linux console's own 16 colours, the kernel's VGA palette, each as its nearest RGB565.
extern const int linux_console_palette[16];
// The 16 colours the console starts with and goes back to: a copy of colours,
// or, with nullptr (the default), the built-in interpreter's eight and their
// bright forms.
void console_palette_choose(const int* colours);

// One terminal's 16 colours, which its programs may change.
class ConsolePalette {
  public:
    // Back to the 16 colours the console starts with.
    void reset();
    // Entry index (0-15) set to 8-bit channels.
    void set(int index, int red, int green, int blue);
    int operator[](int index) const { return colours[index]; }

  private:
    int colours[16] = {};
};

// The palette console_colour reads from now on: the one of the console
// drawn or converted; nullptr: the program's own, which holds the last one
// used when that one goes.
void console_palette_use(ConsolePalette* palette);
ConsolePalette* console_palette_in_use();

// A palette in use while this lives, the one before back after.
class PaletteInUse {
  public:
    explicit PaletteInUse(ConsolePalette* palette) : before(console_palette_in_use()) {
        console_palette_use(palette);
    }
    ~PaletteInUse() { console_palette_use(before); }
    PaletteInUse(const PaletteInUse&) = delete;
    PaletteInUse& operator=(const PaletteInUse&) = delete;

  private:
    ConsolePalette* before;
};

// The palette in use back to the 16 colours the console starts with.
void console_palette_reset();

// RGB565 of colour index 0-255: the 16 of the palette in use, then the cube and the greys.
int console_colour(int index);
