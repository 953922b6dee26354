// Small font files written in memory, one writer for each format, for the
// font loaders' tests: glyphs given as pictures ('#' set), laid out as each
// format lays them out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A picture's rows as bytes, bit 7 leftmost, (width + 7) / 8 bytes a row.
inline Bytes pack(const std::vector<std::string>& rows) {
    Bytes out;
    for (const std::string& row : rows) {
        size_t at = out.size();
        out.resize(at + (row.size() + 7) / 8, 0);
        for (size_t x = 0; x < row.size(); ++x) {
            if (row[x] == '#')
                out[at + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return out;
}

inline void le16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF);
}
inline void le32(Bytes& b, uint32_t v) {
    le16(b, v & 0xFFFF), le16(b, v >> 16);
}
// By resize and copy: GCC 12 at -O3 takes vector::insert of a small vector's
// bytes for a read out of bounds.
template <typename Range> void append(Bytes& b, const Range& more) {
    size_t at = b.size();
    b.resize(at + more.size());
    std::copy(more.begin(), more.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The glyphs of a PSF font, count of them, height rows each: glyph i's first
// row is i's low byte and its others blank, but for those given as pictures.
struct PsfGlyph {
    size_t index;
    std::vector<std::string> rows;
};

inline Bytes psf_glyphs(size_t count, int width, int height, const std::vector<PsfGlyph>& drawn) {
    size_t stride = static_cast<size_t>(width + 7) / 8, size = stride * height;
    Bytes out(count * size, 0);
    for (size_t i = 0; i < count; ++i)
        out[i * size] = static_cast<uint8_t>(i);
    for (const PsfGlyph& g : drawn) {
        Bytes rows = pack(g.rows);
        std::copy(rows.begin(), rows.end(), out.begin() + g.index * size);
    }
    return out;
}

// PSF1: mode bit 0 for 512 glyphs, bit 1 for the table that follows them.
inline Bytes psf1(int mode, int height, const Bytes& glyphs, const Bytes& table = {}) {
    Bytes out{0x36, 0x04, static_cast<uint8_t>(mode), static_cast<uint8_t>(height)};
    append(out, glyphs);
    append(out, table);
    return out;
}

// A PSF1 table: each glyph's 16-bit values, 0xFFFF after each.
inline Bytes psf1_table(const std::vector<std::vector<uint16_t>>& entries) {
    Bytes out;
    for (const auto& entry : entries) {
        for (uint16_t v : entry)
            le16(out, v);
        le16(out, 0xFFFF);
    }
    return out;
}

struct Psf2Header {
    uint32_t count, width, height, flags = 1;
    uint32_t header = 32, glyph_bytes = 0; // 0: as the size gives it
};

inline Bytes psf2(const Psf2Header& h, const Bytes& glyphs, const Bytes& table = {}) {
    Bytes out{0x72, 0xb5, 0x4a, 0x86};
    le32(out, 0);
    le32(out, h.header);
    le32(out, h.flags);
    le32(out, h.count);
    le32(out, h.glyph_bytes ? h.glyph_bytes : h.height * ((h.width + 7) / 8));
    le32(out, h.height);
    le32(out, h.width);
    out.resize(std::max<size_t>(out.size(), std::min<uint32_t>(h.header, 4096)), 0);
    append(out, glyphs);
    append(out, table);
    return out;
}

// A PSF2 table: each glyph's entry (UTF-8, 0xFE before sequences), 0xFF after.
inline Bytes psf2_table(const std::vector<std::string>& entries) {
    Bytes out;
    for (const std::string& entry : entries) {
        append(out, entry);
        out.push_back(0xFF);
    }
    return out;
}

// A BDF or PCF glyph: its picture, its left column x right of the origin, its
// bottom row y above the baseline.
struct XGlyph {
    int32_t code;
    int advance, x, y;
    std::vector<std::string> rows;
};

struct XFont {
    std::string name = "-test-fixture-medium-r-normal--6-60-75-75-c-80-iso10646-1";
    std::string registry = "ISO10646", encoding = "1";
    int ascent = 5, descent = 1;
    std::vector<XGlyph> glyphs;
};

inline std::string bdf(const XFont& f) {
    std::string out = "STARTFONT 2.1\nFONT " + f.name + "\nSIZE 6 75 75\n";
    out += "FONTBOUNDINGBOX 8 " + std::to_string(f.ascent + f.descent) + " 0 " +
           std::to_string(-f.descent) + "\n";
    out += "STARTPROPERTIES 4\nFONT_ASCENT " + std::to_string(f.ascent) + "\nFONT_DESCENT " +
           std::to_string(f.descent) + "\nCHARSET_REGISTRY \"" + f.registry +
           "\"\nCHARSET_ENCODING \"" + f.encoding + "\"\nENDPROPERTIES\n";
    out += "CHARS " + std::to_string(f.glyphs.size()) + "\n";
    for (const XGlyph& g : f.glyphs) {
        int w = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size());
        out += "STARTCHAR g" + std::to_string(g.code) + "\nENCODING " + std::to_string(g.code) +
               "\nSWIDTH 500 0\nDWIDTH " + std::to_string(g.advance) + " 0\nBBX " +
               std::to_string(w) + " " + std::to_string(g.rows.size()) + " " + std::to_string(g.x) +
               " " + std::to_string(g.y) + "\nBITMAP\n";
        Bytes packed = pack(g.rows);
        size_t stride = static_cast<size_t>(w + 7) / 8;
        for (size_t i = 0; i < packed.size(); ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", packed[i]);
            out += hex;
            if ((i + 1) % stride == 0)
                out += "\n";
        }
        out += "ENDCHAR\n";
    }
    return out + "ENDFONT\n";
}

// How a PCF file stores its numbers and bitmaps.
struct PcfLayout {
    bool msb_bytes = true, msb_bits = true;
    int pad = 2;  // rows padded to 1 << pad bytes
    int unit = 0; // bitmaps in units of 1 << unit bytes
    bool compressed_metrics = false;
};

inline Bytes pcf(const XFont& f, const PcfLayout& layout = {}) {
    uint32_t bitmap_format =
        layout.pad | (layout.msb_bytes ? 4 : 0) | (layout.msb_bits ? 8 : 0) | layout.unit << 4;
    uint32_t plain = layout.msb_bytes ? 4 : 0; // of the other tables
    auto put32 = [&](Bytes& b, uint32_t v) {
        if (layout.msb_bytes)
            b.push_back(v >> 24), b.push_back(v >> 16), b.push_back(v >> 8), b.push_back(v);
        else
            le32(b, v);
    };
    auto put16 = [&](Bytes& b, uint32_t v) {
        if (layout.msb_bytes)
            b.push_back((v >> 8) & 0xFF), b.push_back(v & 0xFF);
        else
            le16(b, v);
    };
    // Properties: FONT, CHARSET_REGISTRY and CHARSET_ENCODING, all strings.
    Bytes properties;
    le32(properties, plain);
    put32(properties, 3);
    std::string strings;
    auto string_prop = [&](const std::string& name, const std::string& value) {
        put32(properties, static_cast<uint32_t>(strings.size()));
        strings += name + '\0';
        properties.push_back(1);
        put32(properties, static_cast<uint32_t>(strings.size()));
        strings += value + '\0';
    };
    string_prop("FONT", f.name);
    string_prop("CHARSET_REGISTRY", f.registry);
    string_prop("CHARSET_ENCODING", f.encoding);
    properties.resize(properties.size() + 1, 0); // 3 properties: one byte to 4
    put32(properties, static_cast<uint32_t>(strings.size()));
    append(properties, strings);
    // Accelerators: only the font's ascent and descent are read.
    Bytes accelerators;
    le32(accelerators, plain);
    accelerators.resize(12, 0);
    put32(accelerators, static_cast<uint32_t>(f.ascent));
    put32(accelerators, static_cast<uint32_t>(f.descent));
    put32(accelerators, 0);
    accelerators.resize(accelerators.size() + 24, 0);
    // Metrics and bitmaps.
    Bytes metrics, bitmaps, data;
    le32(metrics, plain | (layout.compressed_metrics ? 0x100 : 0));
    if (layout.compressed_metrics)
        put16(metrics, static_cast<uint32_t>(f.glyphs.size()));
    else
        put32(metrics, static_cast<uint32_t>(f.glyphs.size()));
    le32(bitmaps, bitmap_format);
    put32(bitmaps, static_cast<uint32_t>(f.glyphs.size()));
    size_t pad = size_t{1} << layout.pad, unit = size_t{1} << layout.unit;
    for (const XGlyph& g : f.glyphs) {
        int w = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size());
        int h = static_cast<int>(g.rows.size());
        int values[5] = {g.x, g.x + w, g.advance, g.y + h, -g.y};
        for (int v : values) {
            if (layout.compressed_metrics)
                metrics.push_back(static_cast<uint8_t>(v + 0x80));
            else
                put16(metrics, static_cast<uint32_t>(v) & 0xFFFF);
        }
        if (!layout.compressed_metrics)
            put16(metrics, 0);
        put32(bitmaps, static_cast<uint32_t>(data.size()));
        size_t stride = (static_cast<size_t>(w + 7) / 8 + pad - 1) / pad * pad;
        for (const std::string& row : g.rows) {
            Bytes packed = pack({row});
            packed.resize(stride, 0);
            append(data, packed);
        }
    }
    // Stored in the file's bit order, the bytes of each unit in its byte order.
    for (uint8_t& byte : data) {
        if (!layout.msb_bits) {
            uint8_t reversed = 0;
            for (int i = 0; i < 8; ++i)
                reversed |= static_cast<uint8_t>(((byte >> i) & 1) << (7 - i));
            byte = reversed;
        }
    }
    if (layout.msb_bytes != layout.msb_bits && unit > 1) {
        for (size_t at = 0; at + unit <= data.size(); at += unit)
            std::reverse(data.begin() + at, data.begin() + at + unit);
    }
    for (int i = 0; i < 4; ++i) {
        size_t p = size_t{1} << i, size = 0;
        for (const XGlyph& g : f.glyphs) {
            size_t w = g.rows.empty() ? 0 : g.rows[0].size();
            size += ((w + 7) / 8 + p - 1) / p * p * g.rows.size();
        }
        put32(bitmaps, static_cast<uint32_t>(size));
    }
    append(bitmaps, data);
    // Encodings: one row of columns 0-255 when every code is under 256, else
    // rows 0-255.
    bool two_bytes = false;
    for (const XGlyph& g : f.glyphs)
        two_bytes = two_bytes || g.code > 255;
    Bytes encodings;
    le32(encodings, plain);
    int last_row = two_bytes ? 255 : 0;
    for (int v : {0, 255, 0, last_row, 0})
        put16(encodings, static_cast<uint32_t>(v));
    std::vector<uint16_t> index(256 * (last_row + 1), 0xFFFF);
    for (size_t i = 0; i < f.glyphs.size(); ++i) {
        if (f.glyphs[i].code >= 0 && static_cast<size_t>(f.glyphs[i].code) < index.size())
            index[f.glyphs[i].code] = static_cast<uint16_t>(i);
    }
    for (uint16_t v : index)
        put16(encodings, v);
    // The table of contents, then the tables, each at a multiple of 4.
    const std::pair<uint32_t, const Bytes*> tables[] = {
        {1, &properties}, {2, &accelerators}, {4, &metrics}, {8, &bitmaps}, {32, &encodings}};
    Bytes out{0x01, 0x66, 0x63, 0x70};
    le32(out, 5);
    size_t offset = 8 + 5 * 16;
    for (const auto& t : tables) {
        le32(out, t.first);
        const Bytes& table = *t.second;
        le32(out,
             table[0] | table[1] << 8 | table[2] << 16 | static_cast<uint32_t>(table[3]) << 24);
        le32(out, static_cast<uint32_t>(t.second->size()));
        le32(out, static_cast<uint32_t>(offset));
        offset += (t.second->size() + 3) / 4 * 4;
    }
    for (const auto& t : tables) {
        append(out, *t.second);
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

} // namespace fixtures
