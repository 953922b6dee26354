// Key translation for the USB keyboard and the arrows.
#pragma once

#include <map>

extern std::map<unsigned char, unsigned char> usb_key_map;

void send_char(char c);
void send_arrow(int direction, bool as_sequence);
