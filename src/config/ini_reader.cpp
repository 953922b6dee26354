// The INI reader: the whole file read once, its names and values terminated in place.
#include "config/ini_reader.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Reads an INI file into one allocated buffer and answers lookups from it. Load fills the buffer,
// then Parse cuts it up by writing zero bytes into it and stores pointers to the pieces in
// sections, which maps sections to keys and keys to lists of values. FirstValue and AllValues go
// through Find, which remembers the section it found last. Names compare without regard to ASCII
// case. The names and values handed out point into the buffer, so they last only until Release,
// the next Load or the destructor.
bool is_blank(char c) {
    return c == '\t' || c == '\r' || c == '\n';
}

bool is_line_end(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

unsigned char fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// First CR, LF or terminating zero at or after p.
char* line_end(char* p) {
    while (!is_line_end(*p))
        ++p;
    return p;
}

// Start of the line after the line end at p (CR LF, CR or LF); p itself at the end of text.
char* next_line(char* p) {
    if (*p == '\r')
        return p[1] == '\n' ? p + 2 : p + 1;
    if (*p == '\n')
        return p + 1;
    return p;
}

bool same_name(const char* a, size_t a_len, const char* b, size_t b_len) {
    if (a_len != b_len)
        return false;
    for (size_t i = 0; i < a_len; ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

} // namespace

// Orders names with A-Z folded, so "PAD" and "pad" are one map key, kept in the spelling met
// first. The terminating zero sorts lowest, which puts "pad" before "pads".
bool IniReader::NameLess::operator()(const char* a, const char* b) const {
    for (;; ++a, ++b) {
        unsigned char ca = fold(*a);
        unsigned char cb = fold(*b);
        if (ca != cb)
            return ca < cb;
        if (ca == 0)
            return false;
    }
}

IniReader::IniReader()
    : data(nullptr), last_section(sections.end()), multi_key(true), multi_line(true) {}

IniReader::~IniReader() {
    Release();
}

// Releasing first means that a failed load leaves the reader empty instead of still holding the
// former file.
int IniReader::Load(const char* path) {
    Release();
    if (!path)
        return -3;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return -3;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        std::fclose(file);
        return -3;
    }
    unsigned long long size = static_cast<unsigned long long>(info.st_size);
    if (size >= static_cast<unsigned long long>(static_cast<size_t>(-1))) {
        std::fclose(file);
        return -2;
    }
    size_t length = static_cast<size_t>(size);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) {
        std::fclose(file);
        return -2;
    }
    size_t got = length ? std::fread(copy, 1, length, file) : 0;
    std::fclose(file);
    if (got != length) {
        std::free(copy);
        return -3;
    }
    // The scans in Parse stop at this zero byte, so no length is passed along. A zero byte within
    // the file ends the parsing there too.
    copy[length] = '\0';
    data = copy;
    Parse();
    return 0;
}

void IniReader::Parse() {
    Keys* keys = nullptr; // keys before any header go to the section named ""
    char* p = data;
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (*p == '\0')
            return;

        if (*p == ';' || *p == '#') {
            p = line_end(p);
            continue;
        }

        if (*p == '[') {
            char* name = p + 1;
            while (is_blank(*name))
                ++name;
            char* close = name;
            while (*close != ']' && !is_line_end(*close))
                ++close;
            // An unclosed header is skipped and keys stays as it was, so the lines below it still
            // go to the section before.
            if (*close != ']') {
                p = close;
                continue;
            }
            char* end = close;
            while (end > name && is_blank(end[-1]))
                --end;
            p = line_end(close + 1);
            *end = '\0';
            // A header met again reopens the same entry and adds to its keys. Later insertions
            // into a std::map do not move its entries, so the pointer stays valid.
            keys = &sections[name];
            continue;
        }

        char* eol = line_end(p);
        char* eq = p;
        while (eq < eol && *eq != '=')
            ++eq;
        if (eq == eol || eq == p) {
            p = eol;
            continue;
        }
        // A space is not a blank to is_blank: "a = 1" gives the key "a " and the value " 1".
        char* key_end = eq;
        while (key_end > p && is_blank(key_end[-1]))
            --key_end;
        char* value = eq + 1;
        while (value < eol && is_blank(*value))
            ++value;
        // Without trailing blanks value_end is eol itself, and the zero written there later
        // replaces the line end. That is why next is worked out before the writing.
        char* value_end = eol;
        while (value_end > value && is_blank(value_end[-1]))
            --value_end;
        // Skip the line end only if it is a real character, not the end of the text.
        char* next = *eol ? eol + 1 : eol;

        // A value "<<<END" takes the lines below it, up to one that is END in either case and
        // nothing else. With the lines "one", "two" and "END", the value is the first two with the
        // line end between them.
        if (multi_line && value_end - value >= 3 && value[0] == '<' && value[1] == '<' &&
            value[2] == '<') {
            const char* tag = value + 3;
            size_t tag_len = static_cast<size_t>(value_end - tag);
            if (*eol == '\0')
                return;
            char* body = next_line(eol);
            char* before_tag = nullptr; // line end preceding the current line
            char* line = body;
            for (;;) {
                char* end = line_end(line);
                if (end > line && same_name(line, static_cast<size_t>(end - line), tag, tag_len)) {
                    next = end;
                    break;
                }
                if (*end == '\0')
                    return; // no closing line: stop, keep what is stored
                before_tag = end;
                line = next_line(end);
            }
            // The line end before the closing line is not part of the value. When the closing line
            // comes first, the value is empty.
            value = body;
            value_end = before_tag ? before_tag : body;
        }

        *key_end = '\0';
        *value_end = '\0';
        if (!keys)
            keys = &sections[""];
        std::list<const char*>& values = (*keys)[p];
        if (!multi_key)
            values.clear();
        values.push_back(value);
        p = next;
    }
}

const std::list<const char*>* IniReader::Find(const char* section, const char* key) const {
    if (!section || !key)
        return nullptr;
    NameLess less;
    Sections::const_iterator s = last_section;
    // Neither name sorting before the other means they are equal, and the search in sections is
    // skipped.
    if (s == sections.end() || less(section, s->first) || less(s->first, section)) {
        s = sections.find(section);
        if (s == sections.end())
            return nullptr;
        // Even a const lookup writes this member, so threads sharing a reader need a lock.
        last_section = s;
    }
    Keys::const_iterator k = s->second.find(key);
    if (k == s->second.end())
        return nullptr;
    return &k->second;
}

// Gives the value that comes first in the file. A key present with nothing after its "=" gives an
// empty string, not def.
const char* IniReader::FirstValue(const char* section, const char* key, const char* def) const {
    const std::list<const char*>* values = Find(section, key);
    if (!values || values->empty())
        return def;
    return values->front();
}

// Appends in file order without clearing values; on false the list is left as it was.
bool IniReader::AllValues(const char* section, const char* key,
                          std::list<const char*>& values) const {
    const std::list<const char*>* found = Find(section, key);
    if (!found)
        return false;
    values.insert(values.end(), found->begin(), found->end());
    return true;
}

bool IniReader::SectionKeys(const char* section, std::list<const char*>& keys) const {
    if (!section)
        return false;
    Sections::const_iterator s = sections.find(section);
    if (s == sections.end())
        return false;
    for (const auto& k : s->second)
        keys.push_back(k.first);
    return true;
}

// Clearing the map invalidates last_section, so it is reset before Find can look at it again.
// Repeated calls do nothing more, as free accepts null.
void IniReader::Release() {
    sections.clear();
    last_section = sections.end();
    std::free(data);
    data = nullptr;
}
