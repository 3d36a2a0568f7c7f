// Reading a git file mode as a mode kind.
#include "corvane/operations/commands/file_mode_kind.h"

file_mode_kind file_mode_kind_of(uint32_t git_mode) {
    switch (git_mode) {
    case 0100755:
        return file_mode_kind::executable;
    case 0160000:
        return file_mode_kind::submodule;
    case 0120000:
        return file_mode_kind::symlink;
    default:
        return file_mode_kind::regular;
    }
}
