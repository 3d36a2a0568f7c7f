// What a git file mode says about a file, as a diff's two sides compare it.
#pragma once

#include <cstdint>

// The numbers are the flags file_mode_name reads.
enum class file_mode_kind : uint32_t {
    regular = 0,
    symlink = 2,    // 120000
    executable = 4, // 100755
    submodule = 16, // 160000
};

// Any mode but 100755, 160000 and 120000 is a regular file.
file_mode_kind file_mode_kind_of(uint32_t git_mode);
