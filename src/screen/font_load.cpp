// A font read from a file made a BitmapFont, with its fallback's glyphs.
#include "screen/font_load.h"

#include <algorithm>
#include <cstring>

const uint32_t special_graphics_code_points[31] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};

namespace {

// Where a glyph comes from: a font file and its glyph there.
struct Source {
    const FontFile* file;
    long glyph;
};

// The glyph of a code point in the font, else in the fallback; file null
// when neither has one. A glyph twice its font's cell wide only where wide
// ones are taken.
Source source_of(uint32_t code_point, const FontFile& font, const FontFile* fallback,
                 bool take_wide) {
    long glyph = font.glyph_for(code_point);
    if (glyph >= 0 && (take_wide || !font.wide[static_cast<size_t>(glyph)]))
        return {&font, glyph};
    if (fallback != nullptr) {
        glyph = fallback->glyph_for(code_point);
        if (glyph >= 0 && (take_wide || !fallback->wide[static_cast<size_t>(glyph)]))
            return {fallback, glyph};
    }
    return {nullptr, -1};
}

bool is_wide(const Source& from) {
    return from.file != nullptr && from.file->wide[static_cast<size_t>(from.glyph)];
}

// A glyph's pixels written into a cell of width x height, centred, its rows
// row_bytes each; the cell is clear before.
void place(const Source& from, int width, int height, unsigned char* cell) {
    if (from.file == nullptr)
        return;
    const FontFile& f = *from.file;
    const size_t glyph = static_cast<size_t>(from.glyph);
    const int w = f.glyph_width(glyph), h = f.height;
    const int left = (width - w) / 2, top = (height - h) / 2;
    const int row_bytes = (width + 7) / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (f.pixel(glyph, x, y)) {
                const int cx = x + left, cy = y + top;
                cell[cy * row_bytes + cx / 8] |= static_cast<unsigned char>(0x80 >> (cx % 8));
            }
}

// The byte table's code point for each byte: ASCII and Latin-1 at their own
// codes, the special graphics at 1-31, the replacement character at 0; none
// (0) for the C1 controls and DEL.
uint32_t byte_code_point(int byte) {
    if (byte == 0)
        return 0xFFFD;
    if (byte < 32)
        return special_graphics_code_points[byte - 1];
    if (byte < 0x7F || byte >= 0xA0)
        return static_cast<uint32_t>(byte);
    return 0;
}

} // namespace

namespace {

// A glyph's rows of width x height blown up n times into a cell of the
// scaled size, its rows row_bytes each; the cell is clear before.
void scale_glyph(const unsigned char* rows, int width, int height, int n, unsigned char* cell) {
    const int from_bytes = (width + 7) / 8, to_bytes = (width * n + 7) / 8;
    for (int y = 0; y < height * n; ++y)
        for (int x = 0; x < width * n; ++x)
            if ((rows[(y / n) * from_bytes + (x / n) / 8] >> (7 - (x / n) % 8)) & 1)
                cell[y * to_bytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

} // namespace

std::string LoadedFont::build_scaled(const BitmapFont& font, int n) {
    ready_ = false;
    const int width = font.width * n, height = font.height * n;
    if (n < 1 || width > max_font_width || height > max_font_height)
        return std::string(font.name) + " " + std::to_string(n) + " times: a cell of " +
               std::to_string(width) + "x" + std::to_string(height) + " pixels, larger than " +
               std::to_string(max_font_width) + "x" + std::to_string(max_font_height);
    const size_t glyph_bytes = static_cast<size_t>((width + 7) / 8) * height;
    byte_glyphs_.assign(font.byte_glyphs != nullptr ? 256 * glyph_bytes : 0, 0);
    for (int b = 0; b < 256 && font.byte_glyphs != nullptr; ++b)
        scale_glyph(font.byte_glyph(static_cast<unsigned char>(b)), font.width, font.height, n,
                    &byte_glyphs_[b * glyph_bytes]);
    code_points_.assign(font.code_points, font.code_points + font.count);
    glyphs_.assign(static_cast<size_t>(font.count) * glyph_bytes, 0);
    for (int g = 0; g < font.count; ++g)
        scale_glyph(font.glyph_rows(g), font.width, font.height, n, &glyphs_[g * glyph_bytes]);
    name_ = std::string(font.name) + "x" + std::to_string(n);
    font_ = BitmapFont{name_.c_str(),
                       width,
                       height,
                       byte_glyphs_.empty() ? nullptr : byte_glyphs_.data(),
                       font.latin1_shift,
                       code_points_.data(),
                       glyphs_.data(),
                       font.count};
    ready_ = true;
    return "";
}

std::string LoadedFont::build(const std::string& path, const FontFile& file,
                              const FontFile* fallback) {
    ready_ = false;
    if (file.width < 1 || file.width > max_font_width || file.height < 1 ||
        file.height > max_font_height)
        return path + ": a cell of " + std::to_string(file.width) + "x" +
               std::to_string(file.height) + " pixels, larger than " +
               std::to_string(max_font_width) + "x" + std::to_string(max_font_height);
    if (fallback != nullptr && (fallback->width > file.width || fallback->height > file.height))
        fallback = nullptr;
    const int width = file.width, height = file.height;
    const size_t glyph_bytes = static_cast<size_t>((width + 7) / 8) * height;

    byte_glyphs_.assign(256 * glyph_bytes, 0);
    for (int b = 0; b < 256; ++b) {
        uint32_t cp = byte_code_point(b);
        Source from = source_of(cp, file, fallback, false);
        // Without a replacement character, a question mark stands for what is missing.
        if (b == 0 && from.file == nullptr)
            from = source_of('?', file, fallback, false);
        if (cp != 0)
            place(from, width, height, &byte_glyphs_[b * glyph_bytes]);
    }

    // The code points of both, ascending, once each.
    code_points_.clear();
    for (const auto& entry : file.code_points)
        code_points_.push_back(entry.first);
    if (fallback != nullptr)
        for (const auto& entry : fallback->code_points)
            code_points_.push_back(entry.first);
    std::sort(code_points_.begin(), code_points_.end());
    code_points_.erase(std::unique(code_points_.begin(), code_points_.end()), code_points_.end());

    glyphs_.clear();
    std::vector<uint32_t> kept_points;
    std::vector<unsigned char> pair(2 * glyph_bytes * 2);
    const int row_bytes = (width + 7) / 8, pair_bytes = (2 * width + 7) / 8;
    for (uint32_t cp : code_points_) {
        Source from = source_of(cp, file, fallback, true);
        if (from.file == nullptr)
            continue;
        size_t at = glyphs_.size();
        if (!is_wide(from)) {
            if (kept_points.size() + 1 > static_cast<size_t>(loaded_font_max_glyphs))
                break;
            kept_points.push_back(cp);
            glyphs_.resize(at + glyph_bytes, 0);
            place(from, width, height, &glyphs_[at]);
            continue;
        }
        // Two cells: the code point listed twice, its left half then its right.
        if (kept_points.size() + 2 > static_cast<size_t>(loaded_font_max_glyphs))
            break;
        kept_points.insert(kept_points.end(), 2, cp);
        std::fill(pair.begin(), pair.end(), 0);
        place(from, 2 * width, height, pair.data());
        glyphs_.resize(at + 2 * glyph_bytes, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 2 * width; ++x)
                if ((pair[y * pair_bytes + x / 8] >> (7 - x % 8)) & 1) {
                    const int half = x / width, cx = x % width;
                    glyphs_[at + half * glyph_bytes + y * row_bytes + cx / 8] |=
                        static_cast<unsigned char>(0x80 >> (cx % 8));
                }
    }
    const size_t kept = kept_points.size();
    code_points_.swap(kept_points);
    code_points_.shrink_to_fit();
    glyphs_.shrink_to_fit();

    name_ = file.name;
    font_ = BitmapFont{name_.c_str(),
                       width,
                       height,
                       byte_glyphs_.data(),
                       0,
                       code_points_.data(),
                       glyphs_.data(),
                       static_cast<int>(kept)};
    ready_ = true;
    return "";
}

std::string LoadedFont::add_bold(const std::string& path, const FontFile& bold) {
    if (!ready_)
        return path + ": a bold variant of no font";
    if (bold.width != font_.width || bold.height != font_.height)
        return path + ": a bold font of " + std::to_string(bold.width) + "x" +
               std::to_string(bold.height) + " pixels, not the " + std::to_string(font_.width) +
               "x" + std::to_string(font_.height) + " of " + name_;
    if (font_.count > loaded_font_max_bold_glyphs)
        return path + ": " + name_ + " has " + std::to_string(font_.count) +
               " glyphs, more than the " + std::to_string(loaded_font_max_bold_glyphs) +
               " a font with a bold variant may have";
    const size_t glyph_bytes = font_.glyph_bytes();
    // The variant's glyph of a code point, one cell wide, else the regular one.
    auto take = [&](uint32_t cp, const unsigned char* regular, unsigned char* cell) {
        Source from = source_of(cp, bold, nullptr, false);
        if (cp != 0 && from.file != nullptr)
            place(from, font_.width, font_.height, cell);
        else
            memcpy(cell, regular, glyph_bytes);
    };
    bold_byte_glyphs_.assign(256 * glyph_bytes, 0);
    for (int b = 0; b < 256; ++b)
        take(byte_code_point(b), font_.byte_glyph(static_cast<unsigned char>(b)),
             &bold_byte_glyphs_[b * glyph_bytes]);
    bold_glyphs_.assign(static_cast<size_t>(font_.count) * glyph_bytes, 0);
    for (int g = 0; g < font_.count; ++g) {
        // A code point listed twice is a glyph two cells wide: kept as it is.
        const bool two_cells = (g > 0 && code_points_[g - 1] == code_points_[g]) ||
                               (g + 1 < font_.count && code_points_[g + 1] == code_points_[g]);
        take(two_cells ? 0 : code_points_[g], font_.glyph_rows(g), &bold_glyphs_[g * glyph_bytes]);
    }
    font_.bold_byte_glyphs = bold_byte_glyphs_.data();
    font_.bold_glyphs = bold_glyphs_.data();
    return "";
}
