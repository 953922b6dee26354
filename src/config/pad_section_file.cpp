// A section written into the configuration file: the lines found as the INI
// reader finds them, the rest of the file byte for byte, the old one kept.
#include "config/pad_section_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

bool blank(char c) {
    return c == '\t' || c == '\r' || c == '\n';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One line of the text: where it starts, where its content ends, where the next begins.
struct Line {
    size_t start, end, next;
};

Line line_at(const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    size_t next = end;
    if (next < text.size() && text[next] == '\r')
        ++next;
    if (next < text.size() && text[next] == '\n')
        ++next;
    return {at, end, next};
}

// The section a header line names, false when the line is no header.
bool header_name(const std::string& text, const Line& line, std::string* name) {
    size_t p = line.start;
    while (p < line.end && text[p] == '\t')
        ++p;
    if (p >= line.end || text[p] != '[')
        return false;
    ++p;
    while (p < line.end && text[p] == '\t')
        ++p;
    size_t close = text.find(']', p);
    if (close == std::string::npos || close >= line.end)
        return false;
    size_t e = close;
    while (e > p && blank(text[e - 1]))
        --e;
    *name = text.substr(p, e - p);
    return true;
}

// The tag of a key line whose value takes the following lines, false for any other line.
bool value_tag(const std::string& text, const Line& line, std::string* tag) {
    size_t p = line.start;
    while (p < line.end && text[p] == '\t')
        ++p;
    if (p >= line.end || text[p] == ';' || text[p] == '#' || text[p] == '=' || text[p] == '[')
        return false;
    size_t eq = text.find('=', p);
    if (eq == std::string::npos || eq >= line.end)
        return false;
    size_t v = eq + 1;
    while (v < line.end && text[v] == '\t')
        ++v;
    size_t e = line.end;
    while (e > v && blank(text[e - 1]))
        --e;
    if (e - v < 3 || text.compare(v, 3, "<<<") != 0)
        return false;
    *tag = text.substr(v + 3, e - v - 3);
    return true;
}

bool same_words(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// A value as one line can hold it: no line end, no zero byte.
std::string one_line(const std::string& value) {
    std::string out;
    for (char c : value)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return out;
}

} // namespace

const char* const pad_offer_section = "PAD_OFFER";

std::string with_pad_section(const std::string& text,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
    return with_section(text, "PAD", entries);
}

std::string with_section(const std::string& text, const std::string& section_name,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    Line first = line_at(text, 0);
    std::string eol = text.compare(first.end, 2, "\r\n") == 0              ? "\r\n"
                      : first.end < text.size() && text[first.end] == '\r' ? "\r"
                                                                           : "\n";
    std::string section = "[" + section_name + "]" + eol;
    for (const auto& e : entries)
        section += one_line(e.first) + "=" + one_line(e.second) + eol;

    std::string out;
    bool in_section = false, placed = false;
    size_t at = 0;
    // A zero byte ends what the reader reads: what follows it is kept as it is.
    size_t read_end = text.find('\0');
    if (read_end == std::string::npos)
        read_end = text.size();
    while (at < read_end) {
        Line line = line_at(text, at);
        std::string name, tag;
        size_t through = line.next;
        if (header_name(text, line, &name)) {
            in_section = same_words(name, section_name);
            if (in_section && !placed) {
                out += section;
                placed = true;
            }
        } else if (value_tag(text, line, &tag)) {
            // The value's lines up to the tag's own line belong to this key.
            size_t p = line.next;
            bool ended = false;
            while (p < read_end && !ended) {
                Line l = line_at(text, p);
                p = l.next;
                ended = same_words(text.substr(l.start, l.end - l.start), tag);
            }
            through = p;
            // Never ended: the reader reads nothing from here on, and it is all kept.
            if (!ended)
                in_section = false;
        }
        if (!in_section)
            out.append(text, at, through - at);
        at = through;
    }
    out.append(text, read_end, std::string::npos);
    if (!placed) {
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += eol;
        out += section;
    }
    return out;
}

bool write_pad_section(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
    return write_section(path, "PAD", entries, "The pad");
}

bool write_section(const std::string& path, const std::string& section,
                   const std::vector<std::pair<std::string, std::string>>& entries,
                   const std::string& what) {
    std::string old_text;
    bool existed = false;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            old_text = bytes.str();
            existed = true;
        }
    }
    auto write_file = [](const std::string& name, const std::string& bytes) {
        FILE* f = fopen(name.c_str(), "wb");
        if (f == nullptr)
            return false;
        bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = fflush(f) == 0 && ok;
        ok = fsync(fileno(f)) == 0 && ok;
        return fclose(f) == 0 && ok;
    };
    if (existed && !write_file(path + ".bak", old_text)) {
        printf("%s was not saved: %s.bak could not be written (%s)\n", what.c_str(), path.c_str(),
               strerror(errno));
        return false;
    }
    std::string fresh = path + ".new";
    if (!write_file(fresh, with_section(old_text, section, entries)) ||
        rename(fresh.c_str(), path.c_str()) != 0) {
        printf("%s was not saved: %s could not be written (%s)\n", what.c_str(), path.c_str(),
               strerror(errno));
        unlink(fresh.c_str());
        return false;
    }
    return true;
}
