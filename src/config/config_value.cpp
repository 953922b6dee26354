// Decoding of "#nnn#" escapes and of colour lists in key values.
#include "config/config.h"

#include "console/console_palette.h"

#include <cctype>
#include <cstdlib>

// Turns configuration text into usable values. decode_value copies a key's value character by
// character and replaces escapes: "#65#" gives "A" and "##" gives "#". An escape still open at the
// end of the text is dropped, so "ab#12" gives "ab". decode_palette splits its list at the commas
// and passes each item to decode_colour, which returns a colour number, or -1 with a reason that
// ends up in the caller's message.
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
        // The fourth slot of collected is kept for the terminating zero. A fourth character inside
        // an escape discards the whole result and gives a single blank instead.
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

namespace {

// One colour of a list, surrounding blanks allowed; -1 when it is none.
int decode_colour(const std::string& item, std::string* reason) {
    size_t from = item.find_first_not_of(" \t");
    size_t to = item.find_last_not_of(" \t");
    std::string text = from == std::string::npos ? "" : item.substr(from, to - from + 1);
    if (text.size() == 7 && text[0] == '#') {
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            int high = hex_digit(static_cast<unsigned char>(text[1 + 2 * i]));
            int low = hex_digit(static_cast<unsigned char>(text[2 + 2 * i]));
            if (high < 0 || low < 0) {
                *reason = "is neither an RGB565 number nor #rrggbb";
                return -1;
            }
            channel[i] = high * 16 + low;
        }
        return nearest_rgb565(channel[0], channel[1], channel[2]);
    }
    // At most five digits pass, so strtol cannot overflow and 99999 is the largest number left for
    // the range check. Leading zeros count towards the five.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        *reason = text.empty() ? "is empty" : "is neither an RGB565 number nor #rrggbb";
        return -1;
    }
    long value = strtol(text.c_str(), nullptr, 10);
    if (value > 0xFFFF) {
        *reason = "is above 65535";
        return -1;
    }
    return static_cast<int>(value);
}

} // namespace

bool decode_palette(const char* text, int colours[16], std::string* problem) {
    std::string list = text != nullptr ? text : "";
    // Decoded aside and copied only once the whole list is good, so that a failure leaves colours
    // untouched.
    int decoded[16];
    int count = 0;
    size_t at = 0;
    for (;;) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? comma : comma - at);
        // Items past the sixteenth are counted but not decoded: a comma after the last of 16
        // colours adds an empty item and is reported as 17 colours.
        if (count < 16) {
            std::string reason;
            int colour = decode_colour(item, &reason);
            if (colour < 0) {
                *problem = "colour " + std::to_string(count + 1) + " (\"" + item + "\") " + reason;
                return false;
            }
            decoded[count] = colour;
        }
        ++count;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (count != 16) {
        *problem = std::to_string(count) + (count == 1 ? " colour" : " colours") + " instead of 16";
        return false;
    }
    for (int i = 0; i < 16; ++i)
        colours[i] = decoded[i];
    return true;
}
