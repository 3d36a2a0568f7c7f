// The small records in which a repository keeps what a reload learned: files it read, directory
// lists, ref files, branch upstreams and submodules.
#pragma once

#include "core/memory/atom_table.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/layout/repository_files.h" // tracked_file and ref_target, the records of files read

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

// Directory paths relative to some root, in path order, without duplicates. Immutable once
// published and shared with the snapshots; its atoms live in the repository's atom tables, so a
// list must not outlive its repository.
using directory_list = std::vector<const atom*>;
using shared_directory_list = std::shared_ptr<const directory_list>;

struct branch_upstream {
    std::string branch;   // a local branch's short name
    std::string upstream; // "<remote>/<short name of the merge ref>"
};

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
