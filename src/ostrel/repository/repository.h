// One open repository: where it lives, the shared stores that reading it needs, and everything
// the last reload learned, with the file stamps that let the next reload re-read only what
// changed. The repository never writes to the repository on disk.
#pragma once

#include "core/memory/atom_table.h"
#include "core/base/error.h"
#include "core/memory/ref_counted.h"
#include "core/base/result.h"
#include "core/text/substring.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/config/config.h"
#include "ostrel/content/content_identity.h"
#include "ostrel/io/file_system.h"
#include "ostrel/content/filter.h"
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

struct repository_snapshot;

// What a reload re-reads; bits of a 32-bit mask.
enum reload_mask : int32_t {
    reload_git_dir = 1,           // list the git (and common) directory, re-read what changed
    reload_working_tree = 2,      // attribute store, working-tree scan, ".gitmodules"
    reload_config = 4,            // the configuration even when its file did not change
    reload_skip_working_tree = 8, // no index, scan, submodules or staged changes this time
    reload_submodules = 16,       // every submodule, even when nothing else asks for it
    reload_ignored = 32,          // the scan also lists ignored directories and files
};

// How deep submodules of submodules are followed; a cycle of submodules ends here.
constexpr uint32_t maximum_submodule_depth = 8;

class repository {
public:
    repository(file_system* fs, substring git_dir, substring work_tree, bool work_tree_from_config,
               std::vector<config_file>&& config_files, bool has_work_tree);
    ~repository();
    repository(const repository&) = delete;
    repository& operator=(const repository&) = delete;

    // Brings the loaded state up to date as the mask asks. `handed_in`, when not null and not
    // empty, is used instead of loading a configuration, and the caller's reference is released.
    // `out` receives a failure worth showing (a configuration file that cannot be parsed); the
    // reload still completes with what it could read, using an empty configuration.
    void reload(optional<error>& out, int32_t mask, SP<ostrel::config>* handed_in);

    // Fills `out` from the loaded state: stores and directory lists shared, the rest copied.
    repository_snapshot& snapshot(repository_snapshot& out) const;

    file_system* fs;
    std::string git_dir;
    std::string common_dir;
    std::string work_tree;
    bool work_tree_from_config;
    std::vector<std::string> alternates;
    bool has_work_tree;
    bool rebase_in_progress = false;
    bool working_tree_loaded = false;
    bool ignore_case = false;
    bool file_mode_ignored = false;
    bool symlinks_disabled = false;
    bool precompose_unicode = false;
    SP<ostrel::object_store> object_store;
    SP<ostrel::attribute_store> attribute_store;
    SP<filter_driver_table> filter_drivers;
    ostrel::content_cache content_cache;
    packed_refs packed;
    std::vector<ref_entry> remote_branches;
    std::vector<ref_entry> local_branches;
    std::vector<ref_entry> tags;
    atom_table ref_names;
    std::vector<branch_upstream> upstreams;
    std::vector<std::string> remotes;
    object_id head_id;
    ref_target head;
    std::vector<tracked_file> head_files;
    std::vector<object_id> merge_head_ids;
    file_stat merge_head_stat;
    std::string merge_message;
    file_stat merge_message_stat;
    object_id cherry_pick_head_id;
    ref_target cherry_pick_head;
    file_stat cherry_pick_head_stat;
    object_id revert_head_id;
    ref_target revert_head;
    file_stat revert_head_stat;
    object_id rebase_head_id;
    ref_target rebase_head;
    file_stat rebase_head_stat;
    file_stat rebase_done_stat;
    file_stat packed_refs_stat;
    std::vector<submodule_state> submodules;
    file_stat gitmodules_stat;
    std::vector<tracked_file> submodule_files;
    file_stat index_stat;
    file_stat alternates_stat;
    index_table index_entries;
    uint64_t index_generation = 0;
    std::vector<working_diff_entry> working_changes;
    std::vector<diff_summary_entry> staged_changes;
    std::vector<unmerged_file> unmerged_files;
    std::vector<reflog_entry> head_reflog;
    file_stat head_reflog_stat;
    std::vector<reflog_entry> stash_reflog;
    file_stat stash_reflog_stat;
    shared_directory_list git_dir_directories;
    shared_directory_list common_dir_directories;
    shared_directory_list working_tree_directories;
    shared_directory_list submodule_directories;
    atom_table directory_names;
    atom_table submodule_directory_names;
    std::vector<std::string> ignored_directories;
    std::vector<std::string> ignored_files;
    std::vector<config_file> config_files;
    SP<ostrel::config> config;
    file_stat config_stat;
    bool rebase_amend_pending = false;
    bool rebase_break_pending = false;
    // When the stamps of the git-directory files were last taken (ns since 1970). A file whose
    // mtime was not clearly older than that may have been written again within the same clock
    // tick after it was read, so it is read once more.
    int64_t stamp_time = 0;

    // How many superprojects stand above this one (0 for a repository opened by the user), and
    // their work trees, so that a submodule leading back into one of them is not reloaded.
    uint32_t submodule_depth = 0;
    std::vector<std::string> superproject_work_trees;
};

// Drops the repository's reference to its filter drivers.
void release_filter_drivers(SP<filter_driver_table>& drivers);

// Loads the opened index into the repository's index tables and conflicted paths.
result<void> fill_index_tables(const index_file& file, repository& repo);

// Each directory's path relative to root (the part after root and its '/'), interned in
// `names`, in path order.
void intern_directory_list(substring root, const std::vector<substring>& directories, atom_table& names,
                           std::vector<const atom*>& out);

// The calendar time in whole seconds, times 10^9, comparable with file_stat times.
int64_t now_nanoseconds();

} // namespace ostrel
