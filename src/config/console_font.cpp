// The console emulation's font from the configuration's values.
#include "config/console_font.h"

#include <sys/stat.h>

#include <cstdio>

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

const ShippedFont shipped_fonts[] = {
    {"Uni2-Terminus12x6", 6, 12, nullptr},
    {"Uni2-Terminus16", 8, 16, "Uni2-TerminusBold16"},
    {"Uni2-Terminus20x10", 10, 20, "Uni2-TerminusBold20x10"},
    {"Uni2-Terminus24x12", 12, 24, "Uni2-TerminusBold24x12"},
    {"Uni2-Terminus28x14", 14, 28, "Uni2-TerminusBold28x14"},
    {"Uni2-Terminus32x16", 16, 32, "Uni2-TerminusBold32x16"},
};
const int shipped_font_count = static_cast<int>(sizeof shipped_fonts / sizeof shipped_fonts[0]);

bool shipped_font_found(int index, const std::string& config_dir) {
    return !find_font_file(shipped_fonts[index].name, config_dir).empty();
}

int auto_font_index(int w, bool (*found)(int index, const std::string& config_dir),
                    const std::string& config_dir) {
    if (w < 480)
        return -1;
    int chosen = -1;
    for (int i = 0; i < shipped_font_count; ++i)
        if (w / shipped_fonts[i].width >= 80 && found(i, config_dir))
            chosen = i;
    return chosen;
}

ConsoleFonts& console_fonts() {
    static ConsoleFonts fonts;
    return fonts;
}

void ConsoleFonts::configure(const std::string& fallback_value, const std::string& config_dir,
                             const std::string& font_value, const std::string& bold_value) {
    clear();
    fallback_value_ = fallback_value;
    config_dir_ = config_dir;
    font_value_ = font_value;
    bold_value_ = bold_value;
}

void ConsoleFonts::clear() {
    fallback_value_.clear();
    config_dir_.clear();
    font_value_.clear();
    bold_value_.clear();
    fallback_read_ = false;
    fallback_.reset();
    made_.clear();
}

std::shared_ptr<LoadedFont> ConsoleFonts::font(const std::string& value, std::string* error) {
    auto known = made_.find(value);
    if (known != made_.end())
        return known->second;
    FontFile file;
    std::string message = read_named(value, config_dir_, file);
    if (message.empty() && !fallback_read_) {
        fallback_read_ = true;
        if (!fallback_value_.empty()) {
            fallback_.reset(new FontFile);
            std::string fallback_message = read_named(fallback_value_, config_dir_, *fallback_);
            if (!fallback_message.empty()) {
                fprintf(stderr, "%s; no fallback font is used\n", fallback_message.c_str());
                fallback_.reset();
            }
        }
    }
    auto made = std::make_shared<LoadedFont>();
    if (message.empty())
        message = made->build(find_font_file(value, config_dir_), file, fallback_.get());
    if (!message.empty()) {
        if (error != nullptr)
            *error = message;
        return nullptr;
    }
    const std::string bold_value = bold_value_for(value);
    if (!bold_value.empty()) {
        FontFile bold;
        std::string bold_message = read_named(bold_value, config_dir_, bold);
        if (bold_message.empty())
            bold_message = made->add_bold(find_font_file(bold_value, config_dir_), bold);
        if (!bold_message.empty())
            fprintf(stderr, "%s; bold is drawn in the regular font\n", bold_message.c_str());
    }
    made_[value] = made;
    return made;
}

std::string ConsoleFonts::bold_value_for(const std::string& value) const {
    if (bold_value_ == "none")
        return "";
    if (!bold_value_.empty() && value == font_value_)
        return bold_value_;
    // A shipped size's own variant, where it is there.
    for (int i = 0; i < shipped_font_count; ++i)
        if (value == shipped_fonts[i].name && shipped_fonts[i].bold_name != nullptr &&
            !find_font_file(shipped_fonts[i].bold_name, config_dir_).empty())
            return shipped_fonts[i].bold_name;
    return "";
}
