// The records in which a repository keeps what a reload learned, grouped by what each reload
// pass reads and writes: where the repository lives, its configuration, its stores, refs,
// operation state, index, work-tree state, directory lists and the stamps of the files read.
#pragma once

#include "core/memory/atom_table.h"
#include "core/memory/ref_counted.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/config/config.h"
#include "ostrel/content/content_identity.h"
#include "ostrel/content/filter.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/io/file_system.h"
#include "ostrel/layout/repository_files.h" // tracked_file and ref_target, the records of files read
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/refs/refs.h"
#include "ostrel/status/core_settings.h"
#include "ostrel/status/submodule_state.h"
#include "ostrel/status/working_changes.h"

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

// Where the repository lives; fixed when it is opened.
struct repository_paths {
    std::string git_dir;
    // The git directory itself, unless a linked worktree names the directory it shares.
    std::string common_dir;
    std::string work_tree;
    bool work_tree_from_config = false;
    bool has_work_tree = false;
};

// The configuration in effect and what derives from it alone.
struct repository_configuration {
    std::vector<config_file> files; // given at open, read before the repository's own file
    SP<ostrel::config> merged;      // never null once a reload has run
    core_settings core;
    SP<filter_driver_table> filter_drivers;
    // False for a repository git would not trust (owner, "safe.directory"): its configuration
    // may name any command, so no driver is loaded and content is read unfiltered.
    bool run_filters = true;
};

// The stores that reading objects and attributes needs, shared with the snapshots.
struct repository_stores {
    SP<ostrel::object_store> objects;
    SP<ostrel::attribute_store> attributes;
    // The folders above the alternate objects folders of "objects/info/alternates".
    std::vector<std::string> alternates;
};

// The refs as the user sees them: loose refs merged with the packed ones, sorted, the remotes
// and upstreams of the configuration, and the reflogs of HEAD and of the stash.
struct ref_lists {
    std::vector<ref_entry> local_branches;
    std::vector<ref_entry> remote_branches;
    std::vector<ref_entry> tags;
    std::vector<std::string> remotes;
    std::vector<branch_upstream> upstreams;
    std::vector<reflog_entry> head_reflog;
    std::vector<reflog_entry> stash_reflog;
};

// Where HEAD points, and which merge, cherry-pick, revert or rebase is under way.
struct operation_state {
    object_id head_id;
    ref_target head;
    std::vector<object_id> merge_head_ids;
    std::string merge_message;
    object_id cherry_pick_head_id;
    ref_target cherry_pick_head;
    object_id revert_head_id;
    ref_target revert_head;
    object_id rebase_head_id;
    ref_target rebase_head;
    bool rebase_in_progress = false;   // a rebase-merge or rebase-apply directory exists
    bool rebase_amend_pending = false; // the rebase stopped to let a commit be amended
    bool rebase_break_pending = false; // the last step done was a "break"

    bool rebase_stopped() const { return rebase_amend_pending || rebase_break_pending; }
};

// What the status view shows of the work tree: the scan's results, HEAD against the index, and
// the submodules with their summaries.
struct working_tree_state {
    bool loaded = false; // a reload has read the index and scanned the work tree
    // Counts the reads of the index, so that a reader can tell that the index changed.
    uint64_t index_generation = 0;
    std::vector<working_diff_entry> working_changes;
    std::vector<diff_summary_entry> staged_changes;
    std::vector<unmerged_file> unmerged_files;
    std::vector<submodule_state> submodules;
    std::vector<std::string> ignored_directories;
    std::vector<std::string> ignored_files;
    // Why the index, the work tree or HEAD's tree could not be read (naming the file and the
    // cause). The changes, staged changes and conflicts are then left empty, never made up from
    // what could be read, and the next reload reads everything again.
    optional<error> failure;
};

// The directories of the git directory, the common directory, the work tree and the submodules.
struct directory_lists {
    shared_directory_list git_dir;
    shared_directory_list common_dir;
    shared_directory_list working_tree;
    shared_directory_list submodules;
};

// The atom tables that names in the other records view; they live as long as the repository.
struct name_tables {
    atom_table refs;
    atom_table directories;
    atom_table submodule_directories;
};

// What a reload parsed or computed and keeps only so that the next one does less.
struct reload_cache {
    packed_refs packed; // "packed-refs" as last parsed, until its stamp changes
    ostrel::content_cache contents;
};

// The stamps of the files a reload read; a file is read again only when its stamp changed.
struct file_stamps {
    file_stat index;
    file_stat config;
    file_stat packed_refs;
    file_stat alternates;
    file_stat shallow;
    file_stat gitmodules;
    file_stat merge_head;
    file_stat merge_message;
    file_stat cherry_pick_head;
    file_stat revert_head;
    file_stat rebase_head;
    file_stat rebase_done;
    file_stat head_reflog;
    file_stat stash_reflog;
    std::vector<tracked_file> head_files;      // every file read to resolve HEAD
    std::vector<tracked_file> submodule_files; // every file read to resolve the submodules' HEADs
    // When the stamps of the git-directory files were last taken (ns since 1970). A file whose
    // mtime was not clearly older than that may have been written again within the same clock
    // tick after it was read, so it is read once more.
    int64_t taken_at = 0;
};

// How deep a submodule sits, so that a cycle of submodules ends.
struct submodule_nesting {
    // How many superprojects stand above this one (0 for a repository opened by the user), and
    // their work trees, so that a submodule leading back into one of them is not reloaded.
    uint32_t depth = 0;
    std::vector<std::string> superproject_work_trees;
};

} // namespace ostrel
