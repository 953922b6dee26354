// libFuzzer target for the INI reader and decode_value.
#include "config/config.h"
#include "config/ini_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <set>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

std::string temp_path;

void remove_temp() {
    if (!temp_path.empty())
        unlink(temp_path.c_str());
}

bool make_temp() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/ini_fuzz_XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        return false;
    close(fd);
    temp_path = pattern;
    std::atexit(remove_temp);
    return true;
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void check_decoded(const char* value) {
    std::string decoded = decode_value(value);
    check(decoded.size() <= std::strlen(value));
    check(decoded.find('\0') == std::string::npos);
}

// Reads every value of key in section, the way the configuration walks its lists;
// the values go to visit one by one, nothing is collected.
template <typename Visit>
void walk(const IniReader& ini, const char* section, const char* key, Visit visit) {
    std::list<const char*> values;
    const char* first = ini.FirstValue(section, key, nullptr);
    bool found = ini.AllValues(section, key, values);
    check(found == (first != nullptr));
    check(!found || (!values.empty() && values.front() == first));
    for (const char* v : values) {
        check_decoded(v);
        visit(v);
    }
}

// Section names compared as the reader compares them.
struct FoldedLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (temp_path.empty() && !make_temp())
        std::abort();

    FILE* file = std::fopen(temp_path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    // The raw bytes as one value too.
    std::string text(reinterpret_cast<const char*>(data), size);
    check_decoded(text.c_str());

    IniReader ini;
    if (ini.Load(temp_path.c_str()) != 0)
        std::abort();

    static const char* const sections[] = {"", "GENERAL", "COLORS", "SECTIONS", "USBKEYBOARD", "s"};
    static const char* const keys[] = {"",      "vkeyboard", "count", "section", "button",
                                       "value", "key",       "k",     "a"};
    // Values that name other sections, as sections and buttons do. Each name is
    // walked once: a file that names one section a thousand times would
    // otherwise cost a million walks (and list nodes) for 4 KiB of input.
    std::set<std::string, FoldedLess> named;
    for (const char* s : sections) {
        for (const char* k : keys)
            walk(ini, s, k, [&](const char* v) { named.insert(v); });
    }
    for (const std::string& s : named) {
        for (const char* k : keys)
            walk(ini, s.c_str(), k, [](const char*) {});
    }
    check(ini.FirstValue(nullptr, "k", "d")[0] == 'd');

    ini.Release();
    check(ini.FirstValue("", "k", nullptr) == nullptr);
    return 0;
}
