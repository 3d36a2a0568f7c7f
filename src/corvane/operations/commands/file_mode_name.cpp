// The shown names of file mode kinds.
#include "corvane/operations/commands/file_mode_name.h"

// Turns mode kinds into display names; the flags overload picks a kind by its first matching bit
// and takes the shared names from the kind overload.
std::string_view file_mode_name(file_mode_kind kind) {
    switch (kind) {
    case file_mode_kind::regular:
        return "Normal File";
    case file_mode_kind::symlink:
        return "Symbolic Link";
    case file_mode_kind::executable:
        return "Executable File";
    case file_mode_kind::submodule:
        return "Gitlink";
    }
    // Reached only by a number outside the enumerators.
    return "Normal File";
}

std::string_view file_mode_name(uint32_t flags) {
    if (flags & 1)
        return "Directory";
    // Order decides when bits combine: flags 6 (2 and 4) gives "Symbolic Link".
    if (flags & 2)
        return file_mode_name(file_mode_kind::symlink);
    if (flags & 4)
        return file_mode_name(file_mode_kind::executable);
    if (flags & 16)
        return file_mode_name(file_mode_kind::submodule);
    if (flags & 32)
        return "UNIX Domain Socket";
    return file_mode_name(file_mode_kind::regular);
}
