// The program's arguments: the configuration file and -e PROGRAM [ARGS...].
#include "config/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The arguments parsed as main gets them, with a null after the last; the
// command line as text in *shown.
CommandLine parsed(const std::vector<const char*>& args, std::string* shown) {
    std::vector<char*> argv;
    for (const char* a : args) {
        argv.push_back(const_cast<char*>(a));
        *shown += std::string(a) + " ";
    }
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(args.size()), argv.data());
}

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
        std::string shown;
        CommandLine line = parsed(c.args, &shown);
        if (c.config == nullptr)
            EXPECT_EQ(line.config_path, nullptr) << shown;
        else
            EXPECT_STREQ(line.config_path, c.config) << shown;
        EXPECT_EQ(line.program, c.program) << shown;
    }
}

// "--learn-pad" first, and the rest read as without it; anywhere else it is no option.
TEST(CommandLine, LearnPadFirst) {
    const struct {
        std::vector<const char*> args;
        bool learn;
        const char* config;
        std::vector<std::string> program;
    } cases[] = {
        {{"dravilune", "--learn-pad"}, true, nullptr, {}},
        {{"dravilune", "--learn-pad", "my.ini"}, true, "my.ini", {}},
        {{"dravilune", "--learn-pad", "-e", "htop"}, true, nullptr, {"htop"}},
        {{"dravilune", "--learn-pad", "my.ini", "-e", "vi"}, true, "my.ini", {"vi"}},
        {{"dravilune", "my.ini", "--learn-pad"}, false, "my.ini", {}},
        {{"dravilune", "-e", "--learn-pad"}, false, nullptr, {"--learn-pad"}},
    };
    for (const auto& c : cases) {
        std::string shown;
        CommandLine line = parsed(c.args, &shown);
        EXPECT_EQ(line.learn_pad, c.learn) << shown;
        if (c.config == nullptr)
            EXPECT_EQ(line.config_path, nullptr) << shown;
        else
            EXPECT_STREQ(line.config_path, c.config) << shown;
        EXPECT_EQ(line.program, c.program) << shown;
    }
}

} // namespace
