// PCF fonts: X11's compiled form, a table of contents over tables of
// properties, metrics, bitmaps and encodings, each in the byte and bit order
// its own format word gives.
#include "screen/font_formats.h"

#include <algorithm>

namespace {

enum : uint32_t {
    kProperties = 1 << 0,
    kAccelerators = 1 << 1,
    kMetrics = 1 << 2,
    kBitmaps = 1 << 3,
    kEncodings = 1 << 5,
    kBdfAccelerators = 1 << 8,
};
constexpr uint32_t kCompressedMetrics = 0x100;
constexpr uint32_t kMaxTables = 64;

// A table's bytes; reads past its end set failed and give 0.
struct Table {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t format = 0;
    bool failed = false;

    bool msb_first() const { return format & 4; }
    uint32_t u32(size_t at) {
        if (at > size || size - at < 4)
            return failed = true, 0;
        const uint8_t* p = data + at;
        return msb_first() ? static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                           : static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
    int32_t i32(size_t at) { return static_cast<int32_t>(u32(at)); }
    int16_t i16(size_t at) {
        if (at > size || size - at < 2)
            return failed = true, 0;
        const uint8_t* p = data + at;
        return static_cast<int16_t>(msb_first() ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    }
    uint8_t u8(size_t at) {
        if (at >= size)
            return failed = true, 0;
        return data[at];
    }
};

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

struct Properties {
    std::string font, registry, encoding;
    long ascent = -1, descent = -1;
};

// The properties the font's cell and charset come from.
Properties read_properties(Table t) {
    Properties found;
    uint32_t count = t.u32(4);
    if (t.failed || count > t.size / 9)
        return found;
    size_t strings = 8 + count * 9 + ((count & 3) ? 4 - (count & 3) : 0);
    uint32_t strings_size = t.u32(strings);
    strings += 4;
    if (t.failed || strings > t.size || t.size - strings < strings_size)
        return found;
    auto string_at = [&](uint32_t offset) {
        if (offset >= strings_size)
            return std::string();
        const char* begin = reinterpret_cast<const char*>(t.data + strings + offset);
        const char* end = reinterpret_cast<const char*>(t.data + strings + strings_size);
        return std::string(begin, std::find(begin, end, '\0'));
    };
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 8 + i * 9;
        std::string name = string_at(t.u32(at));
        bool is_string = t.u8(at + 4) != 0;
        uint32_t value = t.u32(at + 5);
        if (name == "FONT" && is_string)
            found.font = string_at(value);
        else if (name == "CHARSET_REGISTRY" && is_string)
            found.registry = string_at(value);
        else if (name == "CHARSET_ENCODING" && is_string)
            found.encoding = string_at(value);
        else if (name == "FONT_ASCENT" && !is_string)
            found.ascent = static_cast<int32_t>(value);
        else if (name == "FONT_DESCENT" && !is_string)
            found.descent = static_cast<int32_t>(value);
    }
    return found;
}

struct Metric {
    int left, right, advance, ascent, descent;
};

std::string read_metrics(Table t, std::vector<Metric>& metrics) {
    size_t count, at, step;
    bool compressed = (t.format & 0xFFFFFF00) == kCompressedMetrics;
    if (compressed)
        count = static_cast<uint16_t>(t.i16(4)), at = 6, step = 5;
    else
        count = t.u32(4), at = 8, step = 12;
    if (t.failed || count > kFontMaxGlyphs)
        return "a metrics table of " + std::to_string(count) + " glyphs";
    if ((t.size - at) / step < count)
        return "a metrics table cut short";
    for (size_t i = 0; i < count; ++i, at += step) {
        if (compressed)
            metrics.push_back({t.u8(at) - 0x80, t.u8(at + 1) - 0x80, t.u8(at + 2) - 0x80,
                               t.u8(at + 3) - 0x80, t.u8(at + 4) - 0x80});
        else
            metrics.push_back(
                {t.i16(at), t.i16(at + 2), t.i16(at + 4), t.i16(at + 6), t.i16(at + 8)});
    }
    return "";
}

// Every glyph's bitmap, turned to bit 7 leftmost with the rows' bytes in
// order, into source.
std::string read_bitmaps(Table t, const std::vector<Metric>& metrics, SourceFont& source) {
    uint32_t count = t.u32(4);
    if (t.failed || count != metrics.size())
        return "a bitmap table of " + std::to_string(count) + " glyphs for " +
               std::to_string(metrics.size()) + " metrics";
    size_t sizes = 8 + static_cast<size_t>(count) * 4;
    uint32_t data_size = t.u32(sizes + 4 * (t.format & 3));
    size_t start = sizes + 16;
    if (t.failed || start > t.size || t.size - start < data_size)
        return "a bitmap table cut short";
    source.bits.assign(t.data + start, t.data + start + data_size);
    if (!(t.format & 8)) {
        for (uint8_t& byte : source.bits) {
            byte = static_cast<uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
            byte = static_cast<uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
            byte = static_cast<uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
        }
    }
    size_t unit = size_t{1} << ((t.format >> 4) & 3);
    if (((t.format >> 2) & 1) != ((t.format >> 3) & 1) && unit > 1) {
        for (size_t at = 0; at + unit <= source.bits.size(); at += unit)
            std::reverse(source.bits.begin() + at, source.bits.begin() + at + unit);
    }
    size_t pad = size_t{1} << (t.format & 3);
    for (uint32_t i = 0; i < count; ++i) {
        const Metric& m = metrics[i];
        uint32_t offset = t.u32(8 + i * 4);
        int w = m.right - m.left, h = m.ascent + m.descent;
        if (w < 0 || h < 0 || w > 2 * kFontMaxWidth || h > kFontMaxHeight)
            return glyph_label(source.code_points, i) + " has a bitmap of " + std::to_string(w) +
                   "x" + std::to_string(h);
        size_t stride = (static_cast<size_t>(w + 7) / 8 + pad - 1) / pad * pad;
        if (offset > data_size || (data_size - offset) < stride * h)
            return glyph_label(source.code_points, i) + "'s bitmap runs past the table's end";
        source.glyphs.push_back({m.advance, m.left, -m.descent, w, h, offset, stride});
    }
    return "";
}

std::string read_encodings(Table t, SourceFont& source) {
    int first_col = t.i16(4), last_col = t.i16(6), first_row = t.i16(8), last_row = t.i16(10);
    if (t.failed || first_col < 0 || last_col > 255 || first_col > last_col || first_row < 0 ||
        last_row > 255 || first_row > last_row)
        return "an encoding table of columns " + std::to_string(first_col) + "-" +
               std::to_string(last_col) + " and rows " + std::to_string(first_row) + "-" +
               std::to_string(last_row);
    size_t at = 14;
    for (int row = first_row; row <= last_row; ++row) {
        for (int col = first_col; col <= last_col; ++col, at += 2) {
            uint16_t glyph = static_cast<uint16_t>(t.i16(at));
            if (t.failed)
                return "an encoding table cut short";
            if (glyph != 0xFFFF)
                source.code_points.emplace_back(row << 8 | col, glyph);
        }
    }
    return "";
}

} // namespace

std::string parse_pcf(const uint8_t* data, size_t size, FontFile& font) {
    if (size < 8)
        return "cut short in its header";
    uint32_t count = le32(data + 4);
    if (count > kMaxTables || (size - 8) / 16 < count)
        return "a table of contents of " + std::to_string(count) + " tables, cut short";
    Table tables[9];
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 8 + i * 16;
        uint32_t type = le32(entry), length = le32(entry + 8), offset = le32(entry + 12);
        // Some files give their last table a size past the file's end: it is
        // cut there, and reads past what is left fail on their own.
        if (offset > size || size - offset < 4)
            return "a table at " + std::to_string(offset) + ", past the file's end";
        length = std::min<uint32_t>(length, static_cast<uint32_t>(size - offset));
        for (int bit = 0; bit < 9; ++bit) {
            if (type == (1u << bit))
                tables[bit] = {data + offset, length, le32(data + offset)};
        }
    }
    Table& metric_table = tables[2];
    if (!metric_table.data || !tables[3].data || !tables[5].data)
        return "it lacks its metrics, bitmaps or encodings";
    SourceFont source;
    Properties properties;
    if (tables[0].data)
        properties = read_properties(tables[0]);
    std::string error = unicode_charset(properties.registry, properties.encoding);
    if (error.empty())
        error = read_encodings(tables[5], source);
    std::vector<Metric> metrics;
    if (error.empty())
        error = read_metrics(metric_table, metrics);
    if (error.empty())
        error = read_bitmaps(tables[3], metrics, source);
    if (!error.empty())
        return error;
    // The font's ascent and descent: its accelerators', else its properties',
    // else the tallest glyphs'.
    Table accelerators = tables[8].data ? tables[8] : tables[1];
    long ascent = properties.ascent, descent = properties.descent;
    if (accelerators.data) {
        ascent = accelerators.i32(12), descent = accelerators.i32(16);
        if (accelerators.failed)
            return "an accelerator table cut short";
    }
    if (ascent < 0 || descent < 0) {
        ascent = descent = 0;
        for (const Metric& m : metrics)
            ascent = std::max<long>(ascent, m.ascent), descent = std::max<long>(descent, m.descent);
    }
    if (ascent > kFontMaxHeight || descent > kFontMaxHeight)
        return "an ascent of " + std::to_string(ascent) + " and a descent of " +
               std::to_string(descent);
    source.ascent = static_cast<int>(ascent), source.descent = static_cast<int>(descent);
    // Codes past the glyphs the metrics give are dropped.
    source.code_points.erase(
        std::remove_if(source.code_points.begin(), source.code_points.end(),
                       [&](const auto& entry) { return entry.second >= source.glyphs.size(); }),
        source.code_points.end());
    source.name = properties.font;
    return place_glyphs(source, font);
}
