// UTF-8: the rules of a well-formed sequence, and UTF-8 written from code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a UTF-8 lead byte opens: how many bytes follow it (0 for a byte that
// opens nothing) and the range of the first of them; the others are 80-BF.
// No overlong forms, no surrogates, nothing above U+10FFFF.
struct Utf8Lead {
    int following;
    unsigned char next_min, next_max;
};

inline Utf8Lead utf8_lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {1, 0x80, 0xBF};
    if (lead >= 0xE0 && lead <= 0xEF)
        return {2, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {3, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    return {0, 0, 0};
}

// The length of a whole, well-formed sequence of two to four bytes at the
// start of bytes, within length, or 0 (for ASCII too).
inline size_t utf8_whole_sequence(const char* bytes, size_t length) {
    Utf8Lead lead = utf8_lead(static_cast<unsigned char>(bytes[0]));
    size_t n = static_cast<size_t>(lead.following) + 1;
    if (lead.following == 0 || length < n)
        return 0;
    unsigned char next_min = lead.next_min, next_max = lead.next_max;
    for (size_t i = 1; i < n; ++i) {
        unsigned char ch = static_cast<unsigned char>(bytes[i]);
        if (ch < next_min || ch > next_max)
            return 0;
        next_min = 0x80, next_max = 0xBF;
    }
    return n;
}

// The UTF-8 of a code point onto out; a surrogate or a value past U+10FFFF
// as U+FFFD.
void utf8_append(std::string& out, uint32_t code_point);
