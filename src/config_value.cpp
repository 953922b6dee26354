// Decoding of "#nnn#" escapes in key values.
#include "config.h"

#include <cstdlib>

// Expands the "#nnn#" escapes of a value in one pass, in_escape telling plain text from the digits
// of an escape; null gives an empty string. Numbers keep their low eight bits, so "#300#" gives
// character 44, a comma.
std::string decode_value(const char* text) {
    std::string result;
    if (!text)
        return result;
    bool in_escape = false;
    char collected[4];
    int count = 0;
    for (const char* p = text; *p; ++p) {
        if (!in_escape) {
            if (*p == '#') {
                in_escape = true;
                count = 0;
            } else {
                result += *p;
            }
            continue;
        }
        if (*p == '#') {
            in_escape = false;
            if (count == 0) {
                result += '#';
            } else {
                collected[count] = '\0';
                unsigned int number = static_cast<unsigned int>(std::atoi(collected));
                result += static_cast<char>(number & 0xFFu);
            }
            continue;
        }
        // Three characters fill collected up to its terminator; one more makes the whole value a
        // single blank.
        if (count == 3)
            return " ";
        collected[count++] = *p;
    }
    // A decoded zero byte ends the text.
    std::string::size_type zero = result.find('\0');
    if (zero != std::string::npos)
        result.erase(zero);
    return result;
}
