// The command line: --learn-pad, the configuration file and -e PROGRAM [ARGS...].
#include "config/command_line.h"

#include <cstring>
#include <vector>

namespace {

bool is_e(const char* arg) {
    return arg != nullptr && strcmp(arg, "-e") == 0;
}

} // namespace

CommandLine parse_command_line(int argc, char** argv) {
    // "--learn-pad" first: the rest is read as without it.
    if (argc >= 2 && argv[1] != nullptr && strcmp(argv[1], "--learn-pad") == 0) {
        std::vector<char*> rest(argv + 1, argv + argc);
        rest[0] = argv[0];
        rest.push_back(nullptr);
        CommandLine line = parse_command_line(argc - 1, rest.data());
        line.learn_pad = true;
        return line;
    }
    CommandLine line;
    int program_from = 0;
    if (argc >= 3 && is_e(argv[1]))
        program_from = 2;
    else if (argc >= 2 && argv[1] != nullptr)
        line.config_path = argv[1];
    if (program_from == 0 && argc >= 4 && is_e(argv[2]))
        program_from = 3;
    for (int i = program_from; program_from > 0 && i < argc && argv[i] != nullptr; ++i)
        line.program.push_back(argv[i]);
    return line;
}
