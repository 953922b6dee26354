// INI reader: one read of the whole file, names and values terminated in place.
#pragma once

#include <list>
#include <map>
#include <string>

class IniReader {
  public:
    IniReader();
    ~IniReader();
    IniReader(const IniReader&) = delete;
    IniReader& operator=(const IniReader&) = delete;

    // 0 on success, -3 when the file cannot be read whole, -2 without memory.
    int Load(const char* path);
    const char* FirstValue(const char* section, const char* key, const char* def) const;
    bool AllValues(const char* section, const char* key, std::list<const char*>& values) const;
    // The keys of a section, in the order of their names; false without the section.
    bool SectionKeys(const char* section, std::list<const char*>& keys) const;
    void Release();

  private:
    struct NameLess {
        bool operator()(const char* a, const char* b) const;
    };
    typedef std::map<const char*, std::list<const char*>, NameLess> Keys;
    typedef std::map<const char*, Keys, NameLess> Sections;

    void Parse();
    const std::list<const char*>* Find(const char* section, const char* key) const;

    char* data;
    Sections sections;
    // The section found last: callers ask for several keys of one section in turn.
    mutable Sections::const_iterator last_section;
    bool multi_key;
    bool multi_line;
};
