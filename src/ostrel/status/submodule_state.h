// A submodule as the work tree holds it: where it is, its HEAD, and what its own scan counted.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>

namespace ostrel {

struct submodule_state {
    std::string name;      // the middle part of its ".gitmodules" key
    std::string path;      // relative to the work tree, as ".gitmodules" gives it
    std::string head_text; // the checked-out branch's short name, or the short id of HEAD
    object_id head_id;     // zero when HEAD resolved to nothing
    uint64_t changed_count = 0;
    uint64_t untracked_count = 0;
    bool loaded = false;
    bool git_dir_in_modules = false; // its git directory is <git dir>/modules/<name>
    bool on_branch = false;
};

} // namespace ostrel
