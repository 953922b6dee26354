// The console emulation's font from the configuration's values.
#include "config/console_font.h"

#include <sys/stat.h>

#include "config/first_run.h"
#include "screen/font_file.h"

namespace {

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A shipped font of that name in a fonts folder: the name as given, then with
// each extension the readers take.
std::string shipped_font(const std::string& folder, const std::string& name) {
    static const char* const extensions[] = {"",        ".psf.gz", ".psf",    ".psfu.gz", ".psfu",
                                             ".pcf.gz", ".pcf",    ".bdf.gz", ".bdf"};
    for (const char* extension : extensions) {
        std::string path = folder + "/fonts/" + name + extension;
        if (is_file(path))
            return path;
    }
    return "";
}

// The font a value names, or the message saying none is found.
std::string read_named(const std::string& value, const std::string& config_dir, FontFile& file) {
    std::string path = find_font_file(value, config_dir);
    if (path.empty())
        return value + ": no such font file or shipped font";
    return load_font_file(path, file);
}

} // namespace

std::string config_folder(const std::string& config_path) {
    size_t slash = config_path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : config_path.substr(0, slash);
}

std::string find_font_file(const std::string& value, const std::string& config_dir) {
    if (value.empty())
        return "";
    if (value[0] == '/')
        return is_file(value) ? value : "";
    std::string relative = config_dir + "/" + value;
    if (is_file(relative))
        return relative;
    if (value.find('/') != std::string::npos)
        return "";
    std::string found = shipped_font(config_dir, value);
    if (found.empty() && shipped_data_dir != nullptr && shipped_data_dir[0] != '\0')
        found = shipped_font(shipped_data_dir, value);
    return found;
}

std::string load_console_font(const char* font_value, const char* fallback_value,
                              const std::string& config_dir, LoadedFont& font,
                              std::string* fallback_error) {
    if (font_value == nullptr || font_value[0] == '\0')
        return "font: no font named";
    FontFile file;
    std::string error = read_named(font_value, config_dir, file);
    if (!error.empty())
        return error;
    FontFile fallback;
    bool with_fallback = fallback_value != nullptr && fallback_value[0] != '\0';
    if (with_fallback) {
        std::string fallback_message = read_named(fallback_value, config_dir, fallback);
        if (!fallback_message.empty()) {
            with_fallback = false;
            if (fallback_error != nullptr)
                *fallback_error = fallback_message;
        }
    }
    return font.build(find_font_file(font_value, config_dir), file,
                      with_fallback ? &fallback : nullptr);
}
