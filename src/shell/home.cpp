// The user's home folder: HOME, else the password database's, else the program's own folder.
#include "shell/home.h"

#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

std::string passwd_home() {
#ifdef DRAVILUNE_STATIC_LIBC
    // A static C library's getpwuid needs its shared modules at run time:
    // the file is read here instead.
    FILE* file = fopen("/etc/passwd", "re");
    if (file == nullptr)
        return std::string();
    std::string home;
    uid_t uid = getuid();
    while (const struct passwd* entry = fgetpwent(file)) {
        if (entry->pw_uid == uid) {
            home = entry->pw_dir != nullptr ? entry->pw_dir : "";
            break;
        }
    }
    fclose(file);
    return home;
#else
    const struct passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : std::string();
#endif
}

std::string program_folder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path)
        return std::string();
    std::string file(path, static_cast<size_t>(n));
    size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string user_home() {
    const char* env_home = getenv("HOME");
    if (env_home != nullptr && env_home[0] != '\0')
        return env_home;
    std::string home = passwd_home();
    return home.empty() ? program_folder() : home;
}
