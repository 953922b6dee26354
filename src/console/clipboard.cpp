// The copy, its paste into the shell's input, and OSC 52 read from the output.
#include "console/clipboard.h"

#include <cstdio>
#include <cstring>

#include "shell/pty.h"

namespace {

// Holds the one copy that the functions here share, and feeds it from the output stream.
// Osc52Reader::write picks OSC 52 sequences out of the bytes, and finish decodes a completed one
// and hands it to clipboard_set, which replaces the copy. In the other direction, clipboard_paste
// turns the copy into input bytes and sends them to the pty.
std::string copy;

// The base64 a set may carry: enough for a copy at the bound.
const size_t osc52_data_bound = (clipboard_bound + 2) / 3 * 4;

// The length of text cut at bound, on the start of a UTF-8 character.
size_t cut_length(const std::string& text, size_t bound) {
    if (text.size() <= bound)
        return text.size();
    size_t n = bound;
    // text[n] is the first byte dropped; while it is a continuation byte, the cut would split a
    // character. With bound 4 and "abc" followed by C3 A9, n goes from 4 to 3.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

void clipboard_set(const std::string& text) {
    size_t kept = cut_length(text, clipboard_bound);
    if (kept < text.size())
        printf("The copy is cut to %zu bytes of %zu (it keeps up to %zu).\n", kept, text.size(),
               clipboard_bound);
    copy.assign(text, 0, kept);
}

const std::string& clipboard_text() {
    return copy;
}

std::string paste_bytes(const std::string& text, bool bracketed) {
    std::string out;
    // The two bracket markers take six bytes each.
    out.reserve(text.size() + 12);
    if (bracketed)
        out += "\033[200~";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // CR, LF and CRLF each become one CR, so "a\r\nb" gives "a\rb". Other control bytes except
        // tab are dropped, ESC included, so an ESC [201~ within the text cannot end the bracket
        // early.
        if (c == '\r' || c == '\n') {
            out += '\r';
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            out += static_cast<char>(c);
        }
    }
    if (bracketed)
        out += "\033[201~";
    return out;
}

void clipboard_paste(bool bracketed) {
    if (!copy.empty())
        pty_send(paste_bytes(copy, bracketed));
}

// Padding may be missing, but only blanks or more '=' may follow it. On false, out can hold the
// bytes decoded so far.
bool base64_decode(const std::string& text, std::string* out) {
    out->clear();
    unsigned bits = 0;
    int held = 0;
    bool padding = false;
    for (unsigned char c : text) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = base64_value(c);
        if (v < 0 || padding)
            return false;
        // Only the low held bits still matter; older ones shift out harmlessly. "TWE=" has 12 bits
        // after W, giving 'M' with 4 left, then 10 after E, giving 'a' with 2 left, which are
        // dropped.
        bits = (bits << 6) | static_cast<unsigned>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out->push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return true;
}

void Osc52Reader::reset() {
    state = Idle;
    number.clear();
    data.clear();
    cut = false;
}

void Osc52Reader::finish() {
    std::string text;
    // Empty data is a set too: it decodes to an empty text and empties the copy.
    if (data == "?") {
        // A request to read the copy: never answered.
    } else if (base64_decode(data, &text)) {
        if (cut)
            printf("OSC 52: the text set is longer than %zu bytes of base64; it is cut.\n",
                   osc52_data_bound);
        clipboard_set(text);
    } else {
        printf("OSC 52: the text set is not base64; the copy stays as it was.\n");
    }
    reset();
}

// The state lives in the reader between calls, so a sequence may be split anywhere across writes.
void Osc52Reader::write(const char* bytes, size_t length) {
    const char* end = bytes + length;
    const char* p = bytes;
    while (p < end) {
        if (state == Idle) {
            // Most output holds no ESC at all, or few.
            const void* found = memchr(p, 0x1B, static_cast<size_t>(end - p));
            if (found == nullptr)
                return;
            p = static_cast<const char*>(found) + 1;
            state = Escape;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(*p++);
        switch (state) {
        case Escape:
            if (c == ']') {
                state = Number;
                number.clear();
            } else {
                // A second ESC may itself open a sequence, so it isn't thrown away.
                state = c == 0x1B ? Escape : Idle;
            }
            break;
        case Number:
            if (c >= '0' && c <= '9' && number.size() < 3) {
                number += static_cast<char>(c);
            } else if (c == ';' && number == "52") {
                state = Targets;
            } else {
                state = c == 0x1B ? Escape : Idle;
            }
            break;
        case Targets:
            // The target letters are skipped unread: whichever are named, the one copy is set.
            if (c == ';') {
                state = Data;
                data.clear();
                cut = false;
            } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
                state = c == 0x1B ? Escape : Idle;
            }
            break;
        case Data:
            if (c == 0x07) {
                finish();
            } else if (c == 0x1B) {
                state = DataEscape;
            } else if (c == 0x18 || c == 0x1A) {
                reset();
            } else if (data.size() < osc52_data_bound) {
                data += static_cast<char>(c);
            } else {
                // Data past the bound is dropped but still read through to its terminator, which
                // limits memory.
                cut = true;
            }
            break;
        case DataEscape:
            if (c == '\\') {
                finish();
            } else {
                reset();
                // This must follow reset, which sets Idle. ESC ] inside data abandons that set and
                // opens a new sequence.
                state = c == 0x1B ? Escape : Idle;
                if (c == ']')
                    state = Number;
            }
            break;
        case Idle:
            break;
        }
    }
}
