// Looking for a flag in the raw argument vector.
#include "core/system/command_line_flag.h"

#include <cstring>

bool has_command_line_flag(const char* flag, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    return false;
}
