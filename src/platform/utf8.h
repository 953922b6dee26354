// UTF-8 written from code points.
#pragma once

#include <cstdint>
#include <string>

// The UTF-8 of a code point onto out; a surrogate or a value past U+10FFFF
// as U+FFFD.
void utf8_append(std::string& out, uint32_t code_point);
