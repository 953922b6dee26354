// The first run of the installed program: a copy of the shipped configuration in the user's folder.
#include "config/first_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "shell/home.h"
#include "config/ini_reader.h"

#ifndef DRAVILUNE_DATA_DIR
// Built without the build system's definition: no shipped folder, the usual lookup only.
#define DRAVILUNE_DATA_DIR ""
#endif

const char* shipped_data_dir = DRAVILUNE_DATA_DIR;

static const char config_name[] = "dravilune.ini";

std::string user_config_dir() {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as an unset one.
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/dravilune";
    std::string home = user_home();
    if (home.empty())
        return std::string();
    return home + "/.config/dravilune";
}

// Whether a line (its line end included) is a section header of GENERAL, read
// as the INI reader reads headers.
static bool general_header(const std::string& line) {
    size_t p = line.find_first_not_of("\t\r");
    if (p == std::string::npos || line[p] != '[')
        return false;
    size_t close = line.find_first_of("]\r\n", p);
    if (close == std::string::npos || line[close] != ']')
        return false;
    std::string name = line.substr(p + 1, close - p - 1);
    name.erase(0, name.find_first_not_of('\t'));
    name.erase(name.find_last_not_of('\t') + 1);
    if (name.size() != 7)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c =
            name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != "general"[i])
            return false;
    }
    return true;
}

std::string first_run_text(const std::string& shipped, bool sets_scale) {
    if (sets_scale)
        return shipped;
    for (size_t start = 0; start < shipped.size();) {
        size_t end = shipped.find('\n', start);
        size_t next = end == std::string::npos ? shipped.size() : end + 1;
        if (general_header(shipped.substr(start, next - start))) {
            // Right under the header, with the file's own line end.
            bool crlf = end != std::string::npos && end > start && shipped[end - 1] == '\r';
            const char* line_end = crlf ? "\r\n" : "\n";
            return shipped.substr(0, next) + (end == std::string::npos ? line_end : "") +
                   "scale=2" + line_end + shipped.substr(next);
        }
        start = next;
    }
    std::string text = shipped;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text + "[GENERAL]\nscale=2\n";
}

static bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

static bool read_file(const std::string& path, std::string* content) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    *content = text.str();
    return !in.bad();
}

// Written beside the target and renamed: a copy cut short is never taken for one.
static bool write_file(const std::string& path, const std::string& content) {
    std::string partial = path + ".part";
    FILE* out = fopen(partial.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = fwrite(content.data(), 1, content.size(), out) == content.size();
    ok = fclose(out) == 0 && ok;
    if (ok && rename(partial.c_str(), path.c_str()) == 0)
        return true;
    int error = errno;
    unlink(partial.c_str());
    errno = error;
    return false;
}

// mkdir -p; the folders above the last one only for the owner, as XDG asks.
static bool make_folders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        mode_t mode = slash == std::string::npos ? 0755 : 0700;
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// The shipped files other than the configuration: its picture.
static std::vector<std::string> shipped_pictures() {
    std::vector<std::string> names;
    DIR* dir = opendir(shipped_data_dir);
    if (dir == nullptr)
        return names;
    while (const struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info;
        if (name[0] != '.' && name != config_name &&
            stat((std::string(shipped_data_dir) + "/" + name).c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Copies what is missing into the folder; false with errno and what failed.
static bool copy_shipped(const std::string& folder, std::string* failed) {
    *failed = folder;
    if (!make_folders(folder))
        return false;
    std::string shipped = std::string(shipped_data_dir) + "/";
    std::string content;
    for (const std::string& name : shipped_pictures()) {
        *failed = folder + "/" + name;
        if (exists(*failed))
            continue;
        if (!read_file(shipped + name, &content) || !write_file(*failed, content))
            return false;
    }
    // The configuration last: until it is there, the next start copies again.
    *failed = folder + "/" + config_name;
    IniReader ini;
    bool sets_scale = ini.Load((shipped + config_name).c_str()) == 0 &&
                      ini.FirstValue("GENERAL", "scale", nullptr) != nullptr;
    ini.Release();
    if (!read_file(shipped + config_name, &content) ||
        !write_file(*failed, first_run_text(content, sets_scale)))
        return false;
    printf("First run: the configuration copied to %s\n", failed->c_str());
    return true;
}

void settle_configuration(int argc, char** argv) {
    if ((argc > 1 && argv[1] != nullptr) || exists(config_name) || shipped_data_dir[0] == '\0')
        return;
    std::string shipped = std::string(shipped_data_dir) + "/" + config_name;
    if (access(shipped.c_str(), R_OK) != 0)
        return;
    std::string folder = user_config_dir();
    std::string failed = "the user's folder (no XDG_CONFIG_HOME, no home folder)";
    errno = ENOENT;
    if (!folder.empty() && (exists(folder + "/" + config_name) || copy_shipped(folder, &failed))) {
        failed = folder;
        if (chdir(folder.c_str()) == 0)
            return;
    }
    const char* reason = strerror(errno);
    fprintf(stderr, "Cannot use %s: %s; running on the shipped configuration in %s\n",
            failed.c_str(), reason, shipped_data_dir);
    if (chdir(shipped_data_dir) != 0)
        perror(shipped_data_dir);
}
