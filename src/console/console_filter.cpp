// The filter in front of the console emulation's library: the Linux console's own forms taken out.
#include "console/console_filter.h"

#include "console/console_palette.h"
#include "base/utf8.h"

// Held back until they are known to be a palette change (ESC ] P nrrggbb),
// a palette reset (ESC ] R), a cursor shape (ESC [ ? n c), a secondary
// identification request (ESC [ > c), which the console leaves unanswered, or an
// identification request (ESC [ c, ESC [ 0 c, ESC Z), answered as the console does.
// A control character inside one is carried out, as the console does.
// Any other control sequence goes on to the library as it comes, without the
// parameters past the sixteenth; repeat (ESC [ n b), which the console does not
// know, is cancelled at its final byte.

namespace {

const size_t console_form_limit = 32;
// The console ignores parameters past its sixteenth.
const int parameter_limit = 16;
const char identity[] = "\033[?6c";

// The length of a control sequence at the start of bytes that goes to the
// library exactly as it is, whole within length, or 0: ESC [, numbers of one
// to four digits without leading zeros and fewer separators than ever get
// ignored, then a final byte that is neither repeat nor identification.
size_t plain_library_sequence(const char* bytes, size_t length) {
    if (length < 3 || bytes[0] != '\033' || bytes[1] != '[')
        return 0;
    int digits = 0, separators = 0;
    for (size_t i = 2; i < length; ++i) {
        unsigned char ch = static_cast<unsigned char>(bytes[i]);
        if (ch >= '0' && ch <= '9') {
            if (++digits > 4 || (digits == 2 && bytes[i - 1] == '0'))
                return 0;
        } else if (ch == ';') {
            if (++separators >= parameter_limit - 1)
                return 0;
            digits = 0;
        } else if (ch >= 0x40 && ch <= 0x7E && ch != 'b' && ch != 'c') {
            return i + 1;
        } else {
            return 0;
        }
    }
    return 0;
}

} // namespace

void ConsoleFilter::write(const char* bytes, size_t length) {
    size_t i = 0;
    while (i < length) {
        // Text, whole characters and whole plain sequences, the bulk of most
        // output, go on as they are.
        if (state == Ground && utf8_missing == 0) {
            size_t run = i;
            while (run < length) {
                unsigned char ch = static_cast<unsigned char>(bytes[run]);
                if (ch >= 0x80) {
                    size_t n = utf8_whole_sequence(bytes + run, length - run);
                    if (n == 0)
                        break;
                    run += n;
                } else if (ch == 0x1B) {
                    size_t n = plain_library_sequence(bytes + run, length - run);
                    if (n == 0)
                        break;
                    run += n;
                } else {
                    ++run;
                }
            }
            if (run > i) {
                for_library.append(bytes + i, run - i);
                i = run;
                continue;
            }
        }
        raw_byte(static_cast<unsigned char>(bytes[i++]));
    }
    hand_to_library();
}

void ConsoleFilter::reset() {
    return_to_ground();
    for_library.clear();
    utf8_sequence.clear();
    utf8_missing = 0;
    utf8_next_min = 0x80, utf8_next_max = 0xBF;
}

void ConsoleFilter::return_to_ground() {
    sequence.clear();
    state = Ground;
    separators = 0;
    ignoring_parameters = false;
    only_parameters = true;
}

void ConsoleFilter::hand_to_library() {
    if (!for_library.empty())
        output.to_library(for_library.data(), for_library.size());
    for_library.clear();
}

// UTF-8 as the console shows it: each byte of a malformed or cut-off sequence
// that fails becomes U+FFFD.
void ConsoleFilter::raw_byte(unsigned char ch) {
    if (utf8_missing > 0) {
        if (ch >= utf8_next_min && ch <= utf8_next_max) {
            utf8_sequence += static_cast<char>(ch);
            utf8_next_min = 0x80, utf8_next_max = 0xBF;
            if (--utf8_missing == 0) {
                for (char c : utf8_sequence)
                    byte(static_cast<unsigned char>(c));
                utf8_sequence.clear();
            }
            return;
        }
        replace_malformed();
    }
    if (ch < 0x80) {
        byte(ch);
        return;
    }
    Utf8Lead lead = utf8_lead(ch);
    if (lead.following == 0) {
        replace_malformed();
        return;
    }
    utf8_missing = lead.following;
    utf8_next_min = lead.next_min, utf8_next_max = lead.next_max;
    utf8_sequence.assign(1, static_cast<char>(ch));
}

void ConsoleFilter::replace_malformed() {
    utf8_sequence.clear();
    utf8_missing = 0;
    for (char c : std::string("\xEF\xBF\xBD"))
        byte(static_cast<unsigned char>(c));
}

void ConsoleFilter::byte(unsigned char ch) {
    if (state == Ground && ch != 0x1B) {
        for_library += static_cast<char>(ch);
        return;
    }
    if (state == LibraryCsi) {
        library_sequence_byte(ch);
        return;
    }
    // Inside a sequence a control character is carried out and the sequence goes
    // on, as on the console and in the library; a cancel ends it.
    if (ch == 0x18 || ch == 0x1A) {
        return_to_ground();
        for_library += static_cast<char>(ch);
        return;
    }
    if (ch < 0x20 && ch != 0x1B) {
        for_library += static_cast<char>(ch);
        return;
    }
    if (continue_console_form(ch))
        return;
    // Not ours after all: the held bytes go on, and this one is looked at afresh.
    if (state == Csi || state == CsiPrivate) {
        std::string begun;
        begun.swap(sequence);
        state = LibraryCsi;
        for_library.append(begun, 0, 2);
        for (size_t i = 2; i < begun.size(); ++i)
            library_sequence_byte(static_cast<unsigned char>(begun[i]));
        library_sequence_byte(ch);
        return;
    }
    for_library += sequence;
    return_to_ground();
    if (!continue_console_form(ch))
        for_library += static_cast<char>(ch);
}

// One byte of a form that may be the console's; false when it does not continue one.
bool ConsoleFilter::continue_console_form(unsigned char ch) {
    switch (state) {
    case Ground:
        if (ch != 0x1B)
            return false;
        sequence.assign(1, '\033');
        state = Escape;
        return true;
    case Escape:
        // The library opens a control sequence at ESC [ even after intermediate bytes.
        if (ch >= 0x20 && ch <= 0x2F && sequence.size() < console_form_limit) {
            sequence += static_cast<char>(ch);
            return true;
        }
        if (ch == '[' && sequence.size() > 1) {
            for_library += sequence + '[';
            sequence.clear();
            separators = 0;
            ignoring_parameters = false;
            only_parameters = true;
            state = LibraryCsi;
            return true;
        }
        if (sequence.size() > 1)
            return false;
        if (ch == ']' || ch == '[') {
            sequence += static_cast<char>(ch);
            state = ch == ']' ? Osc : Csi;
            return true;
        }
        if (ch == 'Z') {
            consume_sequence();
            output.answer(identity);
            return true;
        }
        return false;
    case Osc:
        if (ch == 'P') {
            sequence += 'P';
            state = OscPalette;
            return true;
        }
        if (ch == 'R') {
            consume_sequence();
            output.reset_palette();
            return true;
        }
        // Digits open an operating system command, which the library reads to its end;
        // any other character ends the sequence and is dropped, as on the console.
        if ((ch >= '0' && ch <= '9') || ch == 0x1B)
            return false;
        consume_sequence();
        return true;
    case OscPalette:
        if (ch == 0x1B)
            return false;
        if (hex_digit(ch) < 0) {
            consume_sequence();
            return true;
        }
        sequence += static_cast<char>(ch);
        if (sequence.size() == 10) {
            set_palette_from_sequence();
            consume_sequence();
        }
        return true;
    case Csi:
        if ((ch == '?' || ch == '>') && sequence.size() == 2) {
            sequence += static_cast<char>(ch);
            state = CsiPrivate;
            return true;
        }
        if (ch == '0' && sequence.size() == 2) {
            sequence += '0';
            return true;
        }
        if (ch == 'c') {
            consume_sequence();
            output.answer(identity);
            return true;
        }
        return false;
    case CsiPrivate:
        if (((ch >= '0' && ch <= '9') || ch == ';') && sequence.size() < console_form_limit) {
            sequence += static_cast<char>(ch);
            return true;
        }
        if (ch == 'c') {
            consume_sequence();
            return true;
        }
        return false;
    case LibraryCsi:
        return false;
    }
    return false;
}

// The sequence is the console's: whatever the library was in the middle of ends,
// as ESC would end it.
void ConsoleFilter::consume_sequence() {
    return_to_ground();
    for_library += '\030';
    hand_to_library();
}

void ConsoleFilter::set_palette_from_sequence() {
    // ESC ] P n r r g g b b
    int v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = hex_digit(static_cast<unsigned char>(sequence[3 + i]));
    output.set_palette_entry(v[0], v[1] * 16 + v[2], v[3] * 16 + v[4], v[5] * 16 + v[6]);
}

// A control sequence the library reads, passed on as it comes. It ends at a
// final byte, a cancel or ESC; a byte above 0x7F abandons it and is shown.
void ConsoleFilter::library_sequence_byte(unsigned char ch) {
    bool separator = ch == ';' || ch == ':';
    if (separator && ++separators >= parameter_limit)
        ignoring_parameters = true;
    if ((ch >= '0' && ch <= '9') || separator) {
        if (!ignoring_parameters)
            for_library += static_cast<char>(ch);
        return;
    }
    if (ch == 0x1B) {
        return_to_ground();
        continue_console_form(ch);
        return;
    }
    if (ch >= 0x80) {
        for_library += '\030';
        return_to_ground();
        byte(ch);
        return;
    }
    if (ch >= 0x40 && ch <= 0x7E) {
        for_library += ch == 'b' && only_parameters ? '\030' : static_cast<char>(ch);
        return_to_ground();
        return;
    }
    for_library += static_cast<char>(ch);
    if (ch == 0x18 || ch == 0x1A)
        return_to_ground();
    else if (ch >= 0x20 && ch <= 0x3F)
        only_parameters = false; // a leader or an intermediate byte
}
