// Which parts of the repository a finished git command may have changed, as rescan mask bits.
#pragma once

#include <cstdint>

struct git_command;

// The bits of the rescan mask: the git directory (HEAD, refs, operation state), the index and
// the work tree, the configuration, skipping the work tree (a quick first load), submodules.
enum : uint32_t {
    rescan_git_dir_bit = 1,
    rescan_working_tree_bit = 2,
    rescan_config_bit = 4,
    rescan_skip_working_tree_bit = 8,
    rescan_submodules_bit = 16,
};

uint32_t rescan_flags_after(const git_command& command);
