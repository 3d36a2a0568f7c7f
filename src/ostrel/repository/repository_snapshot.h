// A repository's loaded state as one value that can leave the engine's thread: the large stores
// and the directory lists shared by reference count, everything else copied. Names inside it
// (ref names, reflog names, directory atoms) view the repository's atom tables, so a snapshot
// must not outlive its repository.
#pragma once

#include "core/memory/ref_counted.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/config/config.h"
#include "ostrel/index/index.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/refs/refs.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/repository/repository_records.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/status/working_changes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

struct repository_snapshot {
    SP<ostrel::config> config;
    SP<ostrel::object_store> object_store;
    SP<ostrel::attribute_store> attribute_store;
    bool working_tree_loaded = false;
    bool rebase_in_progress = false;
    bool rebase_stopped = false;
    object_id head_id;
    std::vector<object_id> merge_head_ids;
    object_id cherry_pick_head_id;
    object_id revert_head_id;
    object_id rebase_head_id;
    ref_target head;
    ref_target cherry_pick_head;
    ref_target revert_head;
    ref_target rebase_head;
    std::string merge_message;
    std::vector<ref_entry> remote_branches;
    std::vector<ref_entry> local_branches;
    std::vector<ref_entry> tags;
    std::vector<std::string> remotes;
    std::vector<branch_upstream> upstreams;
    std::vector<reflog_entry> head_reflog;
    std::vector<reflog_entry> stash_reflog;
    uint64_t index_generation = 0;
    std::vector<working_diff_entry> working_changes;
    std::vector<diff_summary_entry> staged_changes;
    std::vector<unmerged_file> unmerged_files;
    std::vector<submodule_state> submodules;
    shared_directory_list git_dir_directories;
    shared_directory_list common_dir_directories;
    shared_directory_list working_tree_directories;
    shared_directory_list submodule_directories;
    std::vector<std::string> ignored_directories;
    std::vector<std::string> ignored_files;
    bool symlinks_disabled = false;
};

} // namespace ostrel
