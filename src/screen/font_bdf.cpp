// BDF fonts: X11's text form, a line for each property and each glyph's
// rows in hexadecimal.
#include "base/hex.h"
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
    // A keyword's numbers into out: false for another keyword; error set when
    // the numbers are not all there.
    std::string error;
    auto take = [&](const char* word, int count, long* out) {
        if (!keyword(line, word, length))
            return false;
        if (!numbers(line, length, count, out))
            error =
                at_line(std::string(word) + " without its " + (count == 1 ? "number" : "numbers"));
        return true;
    };
    // The header and the properties, up to the first glyph.
    bool in_glyph = false;
    while (!in_glyph && lines.next(line)) {
        if (keyword(line, "FONT", length))
            source.name = value_of(line, length);
        else if (take("FONTBOUNDINGBOX", 4, box))
            have_box = true;
        else if (take("DWIDTH", 1, &font_advance) || take("FONT_ASCENT", 1, &ascent) ||
                 take("FONT_DESCENT", 1, &descent)) {
        } else if (keyword(line, "CHARSET_REGISTRY", length))
            registry = value_of(line, length);
        else if (keyword(line, "CHARSET_ENCODING", length))
            encoding = value_of(line, length);
        else if (keyword(line, "STARTCHAR", length))
            in_glyph = true;
        if (!error.empty())
            return error;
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
            if (take("BBX", 4, bbx))
                have_bbx = true;
            else if (take("ENCODING", 1, &code) || take("DWIDTH", 1, &advance)) {
            } else if (keyword(line, "BITMAP", length))
                break;
            else if (keyword(line, "ENDCHAR", length))
                return at_line("a glyph without its BITMAP");
            if (!error.empty())
                return error;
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
                int high = hex_digit(static_cast<unsigned char>(line[2 * i]));
                int low = hex_digit(static_cast<unsigned char>(line[2 * i + 1]));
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
