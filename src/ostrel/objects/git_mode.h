// Git's file modes, as tree entries and index entries store them.
#pragma once

#include <cstdint>

namespace ostrel::git_mode {

// Written in octal, as git prints them.
inline constexpr uint32_t directory = 0040000;
inline constexpr uint32_t file = 0100644;
inline constexpr uint32_t executable = 0100755;
inline constexpr uint32_t symlink = 0120000;
inline constexpr uint32_t submodule = 0160000;

// The bits that say which kind of entry a mode is; the rest are permission bits. A plain or
// executable file has the type bits of `regular`.
inline constexpr uint32_t type_mask = 0170000;
inline constexpr uint32_t regular = 0100000;

constexpr uint32_t type_of(uint32_t mode) {
    return mode & type_mask;
}

} // namespace ostrel::git_mode
