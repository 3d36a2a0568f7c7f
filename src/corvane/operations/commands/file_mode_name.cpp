// The shown names of file mode kinds.
#include "corvane/operations/commands/file_mode_name.h"

std::string_view file_mode_name(uint32_t flags) {
    if (flags & 1)
        return "Directory";
    if (flags & 2)
        return "Symbolic Link";
    if (flags & 4)
        return "Executable File";
    if (flags & 16)
        return "Gitlink";
    if (flags & 32)
        return "UNIX Domain Socket";
    return "Normal File";
}
