// The console emulation's colours: the 16 of its palette, which programs may
// change, then the 256-colour cube and greys, all as RGB565.
#pragma once

// RGB565 of 8-bit channels.
int console_rgb565(int red, int green, int blue);
// The bright form of a colour: each channel a third of the way on towards full.
int console_bright_form(int colour);

// Back to the 16 colours the console starts with.
void console_palette_reset();
// Entry index (0-15) set to 8-bit channels.
void console_palette_set(int index, int red, int green, int blue);

// RGB565 of colour index 0-255: the 16 of the palette, then the cube and the greys.
int console_colour(int index);
