// The small records in which a repository keeps what a reload learned: files it read, directory
// lists, ref files, branch upstreams and submodules.
#pragma once

#include "core/atom_table.h"
#include "ostrel/file_system.h"
#include "ostrel/object_id.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

// A file the reload read, with its stat at that time (to tell later whether it changed).
struct tracked_file {
    std::string path;
    file_stat stat;
};

// Directory paths relative to some root, in path order, without duplicates. Immutable once
// published and shared with the snapshots; its atoms live in the repository's atom tables, so a
// list must not outlive its repository.
using directory_list = std::vector<const atom*>;
using shared_directory_list = std::shared_ptr<const directory_list>;

// What a ref file itself says; the end of a chain of symbolic refs is kept elsewhere.
struct ref_target {
    bool symbolic = false; // the file holds "ref: refs/..."
    std::string target;    // the full ref name pointed to; empty when not symbolic
    object_id id;          // the id written in the file; zero when symbolic, missing or unreadable
};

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
