// Hexadecimal digits, as colours (rrggbb) and bitmap rows are written.
#pragma once

// The value of a hexadecimal digit, -1 for another character.
inline int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
