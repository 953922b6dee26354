// The program's arguments: optionally --learn-pad, an optional configuration file, then optionally
// -e PROGRAM [ARGS...], the program to run on the terminal instead of the shell.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    // The configuration file named, nullptr when none is.
    const char* config_path = nullptr;
    // The program and its arguments; empty: the shell.
    std::vector<std::string> program;
    // "--learn-pad" came first: the pad is learned before the shell's screen.
    bool learn_pad = false;
};

// "dravilune", "dravilune FILE", "dravilune -e PROGRAM [ARGS...]" and
// "dravilune FILE -e PROGRAM [ARGS...]". A single argument is always the file,
// "-e" too; anything after a file that is not -e with a program is ignored,
// as it always was. Each may follow "--learn-pad".
CommandLine parse_command_line(int argc, char** argv);
