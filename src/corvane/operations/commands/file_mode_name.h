// The name a file's mode kind is shown under (the diff's mode-change hunk, the debug report).
#pragma once

#include "corvane/operations/commands/file_mode_kind.h"

#include <cstdint>
#include <string_view>

std::string_view file_mode_name(file_mode_kind kind);
// flags: the file-mode kinds' numbers plus 1 for a folder and 32 for a socket. The first set bit in
// the order folder, symbolic link, executable, gitlink, socket names it; none set is a normal file.
std::string_view file_mode_name(uint32_t flags);
