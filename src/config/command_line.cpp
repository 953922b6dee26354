// The command line: the configuration file and -e PROGRAM [ARGS...].
#include "command_line.h"

#include <cstring>

namespace {

bool is_e(const char* arg) {
    return arg != nullptr && strcmp(arg, "-e") == 0;
}

} // namespace

CommandLine parse_command_line(int argc, char** argv) {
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
