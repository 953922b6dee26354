// BDF fonts: X11's text form, a line for each property and each glyph's
// rows in hexadecimal.
#include "screen/font_formats.h"

#include <cstdlib>

namespace {

// Numbers past this are taken for a broken file (no cell reaches them).
constexpr long kMaxMetric = 4096;

struct Lines {
    const char* at;
    const char* end;
    size_t number = 0;

    // The next line, without its end; false at the end of the data.
    bool next(std::string& line) {
        if (at >= end)
            return false;
        const char* start = at;
        while (at < end && *at != '\n')
            ++at;
        const char* stop = at;
        if (at < end)
            ++at;
        if (stop > start && stop[-1] == '\r')
            --stop;
        line.assign(start, stop);
        ++number;
        return true;
    }
};

// The line's keyword and, after it, up to four numbers; false when fewer than
// wanted are there or one is out of bounds.
bool numbers(const std::string& line, size_t keyword, int wanted, long* out) {
    const char* p = line.c_str() + keyword;
    for (int i = 0; i < wanted; ++i) {
        char* stop;
        long value = std::strtol(p, &stop, 10);
        if (stop == p || value < -kMaxMetric * 1024 || value > kMaxMetric * 1024)
            return false;
        out[i] = value;
        p = stop;
    }
    return true;
}

bool keyword(const std::string& line, const char* word, size_t& length) {
    length = std::char_traits<char>::length(word);
    return line.compare(0, length, word) == 0 &&
           (line.size() == length || line[length] == ' ' || line[length] == '\t');
}

// A property's value: the string between its quotes, or the rest of the line.
std::string value_of(const std::string& line, size_t length) {
    size_t first = line.find('"', length);
    if (first == std::string::npos) {
        size_t start = line.find_first_not_of(" \t", length);
        return start == std::string::npos ? "" : line.substr(start);
    }
    size_t last = line.rfind('"');
    return last > first ? line.substr(first + 1, last - first - 1) : "";
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string parse_bdf(const uint8_t* data, size_t size, FontFile& font) {
    Lines lines{reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size};
    SourceFont source;
    std::string line, registry, encoding;
    long box[4] = {0, 0, 0, 0}, ascent = -1, descent = -1, font_advance = -1;
    bool have_box = false;
    size_t length;
    auto at_line = [&](const std::string& what) {
        return "line " + std::to_string(lines.number) + ": " + what;
    };
    // The header and the properties, up to the first glyph.
    bool in_glyph = false;
    while (!in_glyph && lines.next(line)) {
        if (keyword(line, "FONT", length))
            source.name = value_of(line, length);
        else if (keyword(line, "FONTBOUNDINGBOX", length)) {
            if (!numbers(line, length, 4, box))
                return at_line("a FONTBOUNDINGBOX without its four numbers");
            have_box = true;
        } else if (keyword(line, "DWIDTH", length)) {
            if (!numbers(line, length, 1, &font_advance))
                return at_line("a DWIDTH without its number");
        } else if (keyword(line, "FONT_ASCENT", length)) {
            if (!numbers(line, length, 1, &ascent))
                return at_line("a FONT_ASCENT without its number");
        } else if (keyword(line, "FONT_DESCENT", length)) {
            if (!numbers(line, length, 1, &descent))
                return at_line("a FONT_DESCENT without its number");
        } else if (keyword(line, "CHARSET_REGISTRY", length))
            registry = value_of(line, length);
        else if (keyword(line, "CHARSET_ENCODING", length))
            encoding = value_of(line, length);
        else if (keyword(line, "STARTCHAR", length))
            in_glyph = true;
    }
    std::string charset = unicode_charset(registry, encoding);
    if (!charset.empty())
        return charset;
    if (ascent < 0 || descent < 0) {
        if (!have_box)
            return "neither FONT_ASCENT and FONT_DESCENT nor a FONTBOUNDINGBOX";
        ascent = box[1] + box[3], descent = -box[3];
    }
    if (ascent + descent < 1 || ascent + descent > kFontMaxHeight || ascent < 0 || descent < 0)
        return "an ascent of " + std::to_string(ascent) + " and a descent of " +
               std::to_string(descent) + " (a cell of 1 to " + std::to_string(kFontMaxHeight) +
               " rows)";
    source.ascent = static_cast<int>(ascent), source.descent = static_cast<int>(descent);
    // The glyphs: each from STARTCHAR to ENDCHAR.
    while (in_glyph) {
        long code = -1, advance = font_advance, bbx[4] = {0, 0, 0, 0};
        bool have_bbx = false;
        for (;;) {
            if (!lines.next(line))
                return "it ends inside a glyph";
            if (keyword(line, "ENCODING", length)) {
                if (!numbers(line, length, 1, &code))
                    return at_line("an ENCODING without its number");
            } else if (keyword(line, "DWIDTH", length)) {
                if (!numbers(line, length, 1, &advance))
                    return at_line("a DWIDTH without its number");
            } else if (keyword(line, "BBX", length)) {
                if (!numbers(line, length, 4, bbx))
                    return at_line("a BBX without its four numbers");
                have_bbx = true;
            } else if (keyword(line, "BITMAP", length)) {
                break;
            } else if (keyword(line, "ENDCHAR", length))
                return at_line("a glyph without its BITMAP");
        }
        if (!have_bbx)
            return at_line("a glyph without its BBX");
        if (bbx[0] < 0 || bbx[1] < 0 || bbx[0] > 2 * kFontMaxWidth || bbx[1] > kFontMaxHeight ||
            bbx[2] < -kMaxMetric || bbx[2] > kMaxMetric || bbx[3] < -kMaxMetric ||
            bbx[3] > kMaxMetric)
            return at_line("a glyph's BBX of " + std::to_string(bbx[0]) + "x" +
                           std::to_string(bbx[1]) + " at " + std::to_string(bbx[2]) + "," +
                           std::to_string(bbx[3]));
        if (advance < 0 || advance > kMaxMetric)
            advance = bbx[0];
        SourceGlyph glyph{static_cast<int>(advance),
                          static_cast<int>(bbx[2]),
                          static_cast<int>(bbx[3]),
                          static_cast<int>(bbx[0]),
                          static_cast<int>(bbx[1]),
                          source.bits.size(),
                          static_cast<size_t>((bbx[0] + 7) / 8)};
        for (int row = 0; row < glyph.h; ++row) {
            if (!lines.next(line) || keyword(line, "ENDCHAR", length))
                return at_line("a glyph with " + std::to_string(row) + " of its " +
                               std::to_string(glyph.h) + " rows");
            if (line.size() < 2 * glyph.stride)
                return at_line("a row of " + std::to_string(line.size()) +
                               " hexadecimal digits where the BBX takes " +
                               std::to_string(2 * glyph.stride));
            for (size_t i = 0; i < glyph.stride; ++i) {
                int high = hex_digit(line[2 * i]), low = hex_digit(line[2 * i + 1]);
                if (high < 0 || low < 0)
                    return at_line("a row with a character that is not hexadecimal");
                source.bits.push_back(static_cast<uint8_t>(high << 4 | low));
            }
        }
        if (!lines.next(line) || !keyword(line, "ENDCHAR", length))
            return at_line("a glyph with more rows than its BBX or without its ENDCHAR");
        // Glyphs without a code (ENCODING -1) are for other encodings.
        if (code >= 0 && code <= 0x10FFFF) {
            if (source.glyphs.size() >= kFontMaxGlyphs)
                return "more than " + std::to_string(kFontMaxGlyphs) + " glyphs";
            source.code_points.emplace_back(static_cast<uint32_t>(code),
                                            static_cast<uint32_t>(source.glyphs.size()));
            source.glyphs.push_back(glyph);
        } else {
            source.bits.resize(glyph.offset);
        }
        in_glyph = false;
        while (!in_glyph && lines.next(line)) {
            if (keyword(line, "STARTCHAR", length))
                in_glyph = true;
        }
    }
    return place_glyphs(source, font);
}
