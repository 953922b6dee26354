// The program's arguments: the configuration file and -e PROGRAM [ARGS...].
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, FileAndProgram) {
    const struct {
        std::vector<const char*> args;
        const char* config; // nullptr: none named
        std::vector<std::string> program;
    } cases[] = {
        {{"dravilune"}, nullptr, {}},
        {{"dravilune", "my.ini"}, "my.ini", {}},
        {{"dravilune", "-e"}, "-e", {}}, // one argument is always the file
        {{"dravilune", "-e", "htop"}, nullptr, {"htop"}},
        {{"dravilune", "-e", "ls", "-l", "/"}, nullptr, {"ls", "-l", "/"}},
        {{"dravilune", "my.ini", "-e", "vi", "-e"}, "my.ini", {"vi", "-e"}},
        {{"dravilune", "my.ini", "-e"}, "my.ini", {}},
        {{"dravilune", "my.ini", "other"}, "my.ini", {}},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(a) + " ";
        CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
        argv.push_back(nullptr);
        if (c.config == nullptr)
            EXPECT_EQ(line.config_path, nullptr) << shown;
        else
            EXPECT_STREQ(line.config_path, c.config) << shown;
        EXPECT_EQ(line.program, c.program) << shown;
    }
}

} // namespace
