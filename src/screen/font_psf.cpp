// PSF1 and PSF2 console fonts: fixed cells, glyphs stored as they are drawn,
// and a Unicode table after them.
#include "base/utf8.h"
#include "screen/font_formats.h"

#include <cstring>

namespace {

// Code page 437, the VGA's own: what a font without a Unicode table is taken
// to hold in its first 256 glyphs (the PC's fonts were drawn for it). 0 for
// the glyph of NUL, which nothing is drawn with.
const uint16_t cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E are ASCII, filled below; 0x7F is the house.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B,
    0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043,
    0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B,
    0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073,
    0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Glyphs of the cell's size, one after the other, as the file stores them.
std::string take_glyphs(const uint8_t* data, size_t size, size_t start, size_t count,
                        size_t glyph_bytes, FontFile& font) {
    if (count < 1 || count > kFontMaxGlyphs)
        return std::to_string(count) + " glyphs (1 to " + std::to_string(kFontMaxGlyphs) + ")";
    if (start > size || (size - start) / glyph_bytes < count)
        return "cut short: " + std::to_string(count) + " glyphs of " + std::to_string(glyph_bytes) +
               " bytes need " + std::to_string(start + count * glyph_bytes) +
               " bytes, the file has " + std::to_string(size);
    font.bits.assign(data + start, data + start + count * glyph_bytes);
    for (size_t i = 0; i < count; ++i)
        font.offsets.push_back(i * glyph_bytes);
    font.wide.assign(count, 0);
    return "";
}

void map_cp437(FontFile& font) {
    for (size_t i = 1; i < 256 && i < font.glyph_count(); ++i)
        font.code_points.emplace_back(cp437[i], static_cast<uint32_t>(i));
    finish_code_points(font);
}

std::string table_cut(size_t glyph) {
    return "the Unicode table ends inside the entry of glyph " + std::to_string(glyph);
}

} // namespace

std::string parse_psf1(const uint8_t* data, size_t size, FontFile& font) {
    if (size < 4)
        return "cut short in its header";
    int mode = data[2], height = data[3];
    if (height < 1 || height > kFontMaxHeight)
        return "a glyph height of " + std::to_string(height) + " (1 to " +
               std::to_string(kFontMaxHeight) + ")";
    font.width = 8, font.height = height;
    size_t count = (mode & 1) ? 512 : 256;
    std::string error = take_glyphs(data, size, 4, count, height, font);
    if (!error.empty())
        return error;
    if (!(mode & 6)) {
        map_cp437(font);
        return "";
    }
    // Each glyph's code points as 16-bit values, 0xFFFE before its sequences
    // (left out: a cell shows one code point), 0xFFFF after the entry.
    size_t at = 4 + count * height;
    for (size_t glyph = 0; glyph < count; ++glyph) {
        bool sequences = false;
        for (;;) {
            if (size - at < 2)
                return table_cut(glyph);
            uint32_t value = data[at] | data[at + 1] << 8;
            at += 2;
            if (value == 0xFFFF)
                break;
            if (value == 0xFFFE)
                sequences = true;
            else if (!sequences && (value < 0xD800 || value > 0xDFFF))
                font.code_points.emplace_back(value, static_cast<uint32_t>(glyph));
        }
    }
    finish_code_points(font);
    return "";
}

std::string parse_psf2(const uint8_t* data, size_t size, FontFile& font) {
    if (size < 32)
        return "cut short in its header";
    uint32_t header = le32(data + 8), flags = le32(data + 12), count = le32(data + 16);
    uint32_t glyph_bytes = le32(data + 20), height = le32(data + 24), width = le32(data + 28);
    if (width < 1 || width > static_cast<uint32_t>(kFontMaxWidth) || height < 1 ||
        height > static_cast<uint32_t>(kFontMaxHeight))
        return "glyphs of " + std::to_string(width) + "x" + std::to_string(height) + " (at most " +
               std::to_string(kFontMaxWidth) + "x" + std::to_string(kFontMaxHeight) + ")";
    if (glyph_bytes != height * ((width + 7) / 8))
        return std::to_string(glyph_bytes) + " bytes a glyph where " + std::to_string(width) + "x" +
               std::to_string(height) + " takes " + std::to_string(height * ((width + 7) / 8));
    if (header < 32)
        return "a header of " + std::to_string(header) + " bytes (at least 32)";
    font.width = static_cast<int>(width), font.height = static_cast<int>(height);
    std::string error = take_glyphs(data, size, header, count, glyph_bytes, font);
    if (!error.empty())
        return error;
    if (!(flags & 1)) {
        map_cp437(font);
        return "";
    }
    // Each glyph's code points in UTF-8, 0xFE before its sequences (left out),
    // 0xFF after the entry.
    size_t at = header + static_cast<size_t>(count) * glyph_bytes;
    for (size_t glyph = 0; glyph < count; ++glyph) {
        bool sequences = false;
        for (;;) {
            if (at >= size)
                return table_cut(glyph);
            uint8_t lead = data[at];
            if (lead == 0xFF) {
                ++at;
                break;
            }
            if (lead == 0xFE) {
                ++at, sequences = true;
                continue;
            }
            uint32_t code_point = lead;
            size_t n = 1;
            if (lead >= 0x80) {
                n = utf8_whole_sequence(reinterpret_cast<const char*>(data + at), size - at);
                if (n == 0)
                    return "malformed UTF-8 in the Unicode table, in the entry of glyph " +
                           std::to_string(glyph);
                code_point = lead & (0x7F >> n);
                for (size_t i = 1; i < n; ++i)
                    code_point = code_point << 6 | (data[at + i] & 0x3F);
            }
            at += n;
            if (!sequences)
                font.code_points.emplace_back(code_point, static_cast<uint32_t>(glyph));
        }
    }
    finish_code_points(font);
    return "";
}
