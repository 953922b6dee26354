// Console fonts read from files: PSF1 and PSF2 with their Unicode tables, BDF
// and PCF, each gzip-compressed or not, into one plain value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The limits past which a file is taken for a broken one.
constexpr int kFontMaxWidth = 64; // the cell; a wide glyph is twice it
constexpr int kFontMaxHeight = 128;
constexpr size_t kFontMaxGlyphs = 65536;
// The file, once decompressed, in MiB (the fuzzing build takes less).
#ifndef DRAVILUNE_FONT_MAX_MIB
#define DRAVILUNE_FONT_MAX_MIB 16
#endif
constexpr size_t kFontMaxBytes = size_t{DRAVILUNE_FONT_MAX_MIB} << 20;

struct FontFile {
    // The FONT name of a BDF or PCF file that gives one, else the file's name
    // without its folder and its extensions.
    std::string name;
    int width = 0; // the cell, in pixels
    int height = 0;
    // The glyphs' rows, glyph after glyph, bit 7 of a byte leftmost as in the
    // built-in tables: height rows of (w + 7) / 8 bytes, w the cell's width,
    // or twice it for a wide glyph.
    std::vector<uint8_t> bits;
    std::vector<size_t> offsets; // each glyph's first byte in bits
    std::vector<uint8_t> wide;   // 1 for a glyph twice the cell's width
    // Code point and glyph, ascending by code point, each code point once. A
    // PSF file without a Unicode table is taken for a PC font: its first 256
    // glyphs are code page 437's characters (box drawing at 0xB3-0xDA, not
    // Latin-1).
    std::vector<std::pair<uint32_t, uint32_t>> code_points;

    size_t glyph_count() const { return offsets.size(); }
    int glyph_width(size_t glyph) const { return wide[glyph] ? 2 * width : width; }
    int row_bytes(size_t glyph) const { return (glyph_width(glyph) + 7) / 8; }
    const uint8_t* glyph_rows(size_t glyph) const { return bits.data() + offsets[glyph]; }
    bool pixel(size_t glyph, int x, int y) const {
        return (glyph_rows(glyph)[y * row_bytes(glyph) + x / 8] >> (7 - x % 8)) & 1;
    }
    // The glyph drawn for a code point, or -1 when the font lacks it.
    long glyph_for(uint32_t code_point) const;
};

// Reads a font file. Returns "" with font filled, or one line naming the file
// and what is wrong with it (font then left empty).
std::string load_font_file(const std::string& path, FontFile& font);

// The same for a file's bytes in memory; path names it in the message and
// gives the font's name.
std::string parse_font_file(const std::string& path, const uint8_t* data, size_t size,
                            FontFile& font);

// Whether this build reads gzip-compressed files (it does where zlib was found).
bool font_file_reads_gzip();
