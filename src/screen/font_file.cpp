// Console fonts read from files: the file read and decompressed, its format
// told by its first bytes, and BDF and PCF glyphs placed in their cells.
#include "screen/font_file.h"

#include "screen/font_formats.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#ifdef DRAVILUNE_ZLIB
#include <zlib.h>
#endif

namespace {

// Every glyph in its cell, together: twice the file's bound.
constexpr size_t kMaxGlyphBytes = 2 * kFontMaxBytes;

std::string mib(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

bool starts_with(const uint8_t* data, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// The file's name without its folder and its extensions.
std::string stem(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    for (const char* ext : {".gz", ".psfu", ".psf", ".bdf", ".pcf"}) {
        size_t n = std::strlen(ext);
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0)
            name.erase(name.size() - n);
    }
    return name;
}

// The whole gzip stream into out, up to kFontMaxBytes; "" or what is wrong.
std::string gunzip(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
#ifdef DRAVILUNE_ZLIB
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return "zlib could not be started";
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    // The size the trailer gives (modulo 2^32), room for one byte more to
    // see the end: a file that tells the truth is inflated without copies.
    size_t told = size >= 18 ? data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 |
                                   static_cast<size_t>(data[size - 1]) << 24
                             : 0;
    size_t first = told > 0 && told <= kFontMaxBytes ? told + 1 : size * 4;
    out.resize(std::min<size_t>(kFontMaxBytes + 1, std::max<size_t>(first, 4096)));
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.total_out == out.size()) {
            if (out.size() > kFontMaxBytes)
                break;
            out.resize(std::min(kFontMaxBytes + 1, out.size() * 2));
        }
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        // With room for output, no progress means the input ended early.
        status = inflate(&stream, Z_NO_FLUSH);
    }
    size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (produced > kFontMaxBytes)
        return "larger than " + mib(kFontMaxBytes) + " once decompressed";
    out.resize(produced);
    if (status == Z_STREAM_END)
        return "";
    if (status == Z_OK || status == Z_BUF_ERROR)
        return "the gzip stream is cut short";
    return "the gzip stream is damaged";
#else
    (void)data, (void)size, (void)out;
    return "compressed with gzip, which this build cannot read";
#endif
}

std::string parse_uncompressed(const uint8_t* data, size_t size, FontFile& font) {
    if (starts_with(data, size, "\x36\x04", 2))
        return parse_psf1(data, size, font);
    if (starts_with(data, size, "\x72\xb5\x4a\x86", 4))
        return parse_psf2(data, size, font);
    if (starts_with(data, size, "\x01\x66\x63\x70", 4))
        return parse_pcf(data, size, font);
    if (starts_with(data, size, "STARTFONT", 9))
        return parse_bdf(data, size, font);
    return "not a PSF, BDF or PCF font";
}

} // namespace

long FontFile::glyph_for(uint32_t code_point) const {
    auto it = std::lower_bound(code_points.begin(), code_points.end(),
                               std::make_pair(code_point, uint32_t{0}));
    if (it == code_points.end() || it->first != code_point)
        return -1;
    return static_cast<long>(it->second);
}

bool font_file_reads_gzip() {
#ifdef DRAVILUNE_ZLIB
    return true;
#else
    return false;
#endif
}

std::string parse_font_file(const std::string& path, const uint8_t* data, size_t size,
                            FontFile& font) {
    font = FontFile();
    std::string error;
    std::vector<uint8_t> inflated;
    if (size > kFontMaxBytes)
        error = "larger than " + mib(kFontMaxBytes);
    else if (starts_with(data, size, "\x1f\x8b", 2)) {
        error = gunzip(data, size, inflated);
        data = inflated.data(), size = inflated.size();
    }
    if (error.empty())
        error = parse_uncompressed(data, size, font);
    if (!error.empty()) {
        font = FontFile();
        return path + ": " + error;
    }
    if (font.name.empty())
        font.name = stem(path);
    return "";
}

std::string load_font_file(const std::string& path, FontFile& font) {
    font = FontFile();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return path + ": " + std::strerror(errno);
    // Read in growing steps, up to one byte past the bound.
    std::vector<uint8_t> bytes;
    size_t size = 0;
    int read_error = 0;
    while (size <= kFontMaxBytes) {
        bytes.resize(std::min(kFontMaxBytes + 1, std::max<size_t>(size * 2, 64 * 1024)));
        size_t got = std::fread(bytes.data() + size, 1, bytes.size() - size, file);
        size += got;
        if (got == 0 || size < bytes.size()) {
            read_error = std::ferror(file) ? errno : 0;
            break;
        }
    }
    std::fclose(file);
    if (read_error)
        return path + ": " + std::strerror(read_error);
    return parse_font_file(path, bytes.data(), size, font);
}

void finish_code_points(FontFile& font) {
    auto& map = font.code_points;
    std::stable_sort(map.begin(), map.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    map.erase(std::unique(map.begin(), map.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              map.end());
}

std::string printable(const std::string& text) {
    std::string out = text.substr(0, 255);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return out;
}

std::string unicode_charset(const std::string& registry, const std::string& encoding) {
    std::string upper = registry;
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper.empty() || upper == "ISO10646" || (upper == "ISO8859" && encoding == "1"))
        return "";
    return "its characters are in " + printable(registry) + "-" + printable(encoding) +
           ", not in Unicode";
}

std::string glyph_label(const std::vector<std::pair<uint32_t, uint32_t>>& code_points,
                        size_t glyph) {
    for (const auto& entry : code_points) {
        if (entry.second == glyph) {
            char label[16];
            std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(entry.first));
            return label;
        }
    }
    return "glyph " + std::to_string(glyph);
}

std::string place_glyphs(const SourceFont& source, FontFile& font) {
    if (source.glyphs.empty())
        return "it has no glyphs";
    if (source.glyphs.size() > kFontMaxGlyphs)
        return std::to_string(source.glyphs.size()) + " glyphs, more than " +
               std::to_string(kFontMaxGlyphs);
    // The most common advance of the ASCII glyphs (a font of mostly wide
    // glyphs, as unifont is, draws ASCII in one cell), or of all glyphs when
    // it has none; of two as common, the narrower.
    std::map<int, size_t> advances;
    for (const auto& entry : source.code_points) {
        if (entry.first > 0x20 && entry.first < 0x7F)
            ++advances[source.glyphs[entry.second].advance];
    }
    if (advances.empty()) {
        for (const SourceGlyph& g : source.glyphs)
            ++advances[g.advance];
    }
    int width = 0;
    size_t most = 0;
    for (const auto& entry : advances) {
        if (entry.first > 0 && entry.second > most)
            width = entry.first, most = entry.second;
    }
    int height = source.ascent + source.descent;
    if (width < 1 || width > kFontMaxWidth || height < 1 || height > kFontMaxHeight)
        return "a cell of " + std::to_string(width) + "x" + std::to_string(height) + " (at most " +
               std::to_string(kFontMaxWidth) + "x" + std::to_string(kFontMaxHeight) + ")";
    font.width = width, font.height = height;
    size_t total = 0;
    for (const SourceGlyph& g : source.glyphs)
        total += static_cast<size_t>((g.advance == 2 * width ? 2 * width + 7 : width + 7) / 8) *
                 static_cast<size_t>(height);
    if (total > kMaxGlyphBytes)
        return "its glyphs need more than " + mib(kMaxGlyphBytes);
    font.bits.assign(total, 0);
    font.offsets.reserve(source.glyphs.size());
    font.wide.reserve(source.glyphs.size());
    size_t offset = 0;
    for (size_t i = 0; i < source.glyphs.size(); ++i) {
        const SourceGlyph& g = source.glyphs[i];
        font.offsets.push_back(offset);
        font.wide.push_back(g.advance == 2 * width);
        int box = font.glyph_width(i), stride = font.row_bytes(i);
        // The bitmap's top row, counted down from the cell's top.
        int top = source.ascent - g.y - g.h;
        for (int row = 0; row < g.h; ++row) {
            const uint8_t* from = source.bits.data() + g.offset + row * g.stride;
            for (int col = 0; col < g.w; ++col) {
                if (!((from[col / 8] >> (7 - col % 8)) & 1))
                    continue;
                int x = g.x + col, y = top + row;
                if (x < 0 || x >= box || y < 0 || y >= height)
                    return glyph_label(source.code_points, i) + " has pixels outside its " +
                           std::to_string(box) + "x" + std::to_string(height) + " cell";
                font.bits[offset + y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        offset += static_cast<size_t>(stride) * height;
    }
    font.code_points = source.code_points;
    finish_code_points(font);
    font.name = printable(source.name);
    return "";
}
