// The passes of a repository reload and what they hand to one another within one reload.
#pragma once

#include "core/memory/memory_arena.h"
#include "ostrel/io/file_system.h"
#include "ostrel/layout/directory_list.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/repository/repository.h"

#include <memory>
#include <vector>

namespace ostrel {

// What one reload learns as it goes: which inputs changed, and so which later passes have work.
struct reload_run {
    reload_mask mask = reload_mask::none;
    int64_t start_time = 0; // ns since 1970, taken first thing
    optional<error>* out = nullptr;
    bool config_file_changed = false;
    bool index_changed = false;
    bool head_changed = false;
    bool submodules_marked = false;
    bool core_settings_changed = false;
    // The objects looked up during this reload, shared by the scan, the staged comparison and
    // rename detection; made after the index step.
    std::unique_ptr<object_cache> lookup;

    bool has(reload_mask flag) const { return ostrel::has(mask, flag); }
};

// One listing of the git directory, and of the common directory when that is another one.
struct git_dir_listing {
    std::vector<dir_entry> git_files;
    std::vector<substring> git_directories;
    std::vector<dir_entry> common_files;
    std::vector<substring> common_directories;
    memory_arena git_arena{65536, 1 << 20};
    memory_arena common_arena{65536, 1 << 20};
    bool common_differs = false;
    bool rebase_directory = false; // the git directory has rebase-merge or rebase-apply
    // Git's entries, then the common directory's entries of names the git directory lacks.
    dir_entry_index index;

    // A shared file: the git directory's entry, else the common directory's.
    const dir_entry* find(substring name) const { return index.find(name); }
    // A file only the common directory holds for every worktree: its entry there alone.
    const dir_entry* find_common(substring name) const;
    // A file each worktree has for itself (HEAD, index, the operation state): only the git
    // directory's entry counts, so one worktree never shows another's merge or index.
    const dir_entry* find_own(substring name) const;
};

// The git directory: one listing, the directory lists, alternates, packs and a shallow clone's
// boundary, then every tracked file compared with its stamp, and the refs and the operation state
// read again where changed.
void run_git_dir_pass(repository& repo, reload_run& run);
// The merged configuration and what derives from it: remotes, upstreams, the core settings and
// the filter drivers.
void run_config_pass(file_system& fs, const repository_paths& paths, repository_configuration& configuration,
                     ref_lists& refs, reload_run& run, SP<config>* handed_in);
// The index tables, read again when the index file changed; the conflicted paths with them.
// An index that exists but cannot be read is the reload's failure (see reload_failed).
// The folded table is filled only with `ignore_case`.
void run_index_step(file_system& fs, const repository_paths& paths, const config& configuration,
                    bool ignore_case, file_stat& index_stamp, index_table& index,
                    working_tree_state& working_tree, reload_run& run);
// The attribute store, the submodules and the working-tree scan.
void run_working_tree_pass(repository& repo, reload_run& run);
// HEAD's tree against the index, when either changed. A HEAD that is neither a reference nor an
// id, and a HEAD commit or tree that cannot be read, are the reload's failure.
void run_staged_changes(const operation_state& operation, substring git_dir, const repository_stores& stores,
                        const index_table& index, working_tree_state& working_tree, file_stat& index_stamp,
                        reload_run& run);

// The parts of the git-directory pass, in their own files.
void list_git_dir(file_system& fs, const repository_paths& paths, git_dir_listing& listing);
// Publishes the listed directories of the git and common directories, interned in `names`.
void publish_git_dir_directories(const repository_paths& paths, const git_dir_listing& listing,
                                 atom_table& names, directory_lists& directories);
// Reads "objects/info/alternates" again when its stamp says it changed.
void reload_alternates(file_system& fs, const repository_paths& paths, const git_dir_listing& listing,
                       int64_t stamp_time, file_stat& alternates_stamp, std::vector<std::string>& alternates);
// Reads the common directory's "shallow" file again when its stamp (`now`, as listed) says it
// changed, and hands the object store the boundary it lists (none once the file is gone).
void reload_shallow(file_system& fs, const repository_paths& paths, const file_stat& now, int64_t stamp_time,
                    file_stat& shallow_stamp, object_store& objects);
inline constexpr const char* shallow_file_name = "shallow";
void scan_object_directories(file_system& fs, const repository_paths& paths, const git_dir_listing& listing,
                             repository_stores& stores);
// Every loose ref read afresh and merged with the packed refs, parsed again when changed.
void reload_refs(file_system& fs, const repository_paths& paths, const git_dir_listing& listing,
                 bool packed_refs_changed, const file_stat& packed_refs_stamp, packed_refs& packed,
                 atom_table& ref_names, ref_lists& refs);

// Records what kept the reload from reading the index, the work tree or HEAD's tree, and marks
// the index unread so that the next reload reads all of them again (and clears the failure).
void reload_failed(working_tree_state& working_tree, file_stat& index_stamp, error failure);

// Stamps. A stamp is what a listing or a stat said of a file; all zero when it did not exist.
file_stat stamp_of(const dir_entry* entry);
bool stamp_exists(const file_stat& stamp);
// Appeared, disappeared, or size, mtime, ctime, inode or kind differ.
bool stamps_differ(const file_stat& before, const file_stat& now);
// The file may have been written again, in the same clock tick, after the stamp was taken at
// `taken_at`, so an unchanged stamp proves nothing.
bool stamp_is_racy(const file_stat& stamp, int64_t taken_at);
// Compares with the remembered stamp (and, with `racy_check`, the racy rule against when it was
// taken), then remembers the new one whatever the outcome. True when the file changed.
bool update_stamp(file_stat& remembered, const file_stat& now, bool racy_check, int64_t taken_at);
// The index stamp of a reload that skipped the index: an identity no file has, so that the next
// reload that includes the working tree reads the index.
file_stat unread_index_stamp();
bool is_unread_index_stamp(const file_stat& stamp);
// Whether a file read to resolve a submodule's HEAD changed (asked through stat).
bool submodule_files_changed(file_system& fs, const std::vector<tracked_file>& submodule_files);

} // namespace ostrel
