// The passes of a repository reload and what they hand to one another within one reload.
#pragma once

#include "core/memory/memory_arena.h"
#include "ostrel/layout/directory_list.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/repository/repository.h"

#include <memory>
#include <vector>

namespace ostrel {

// What one reload learns as it goes: which inputs changed, and so which later passes have work.
struct reload_run {
    int32_t mask = 0;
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

    bool has(int32_t bit) const { return (mask & bit) != 0; }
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
    // Git's entries, then the common directory's entries of names the git directory lacks.
    dir_entry_index index;

    // A shared file: the git directory's entry, else the common directory's.
    const dir_entry* find(substring name) const { return index.find(name); }
    // A file each worktree has for itself (HEAD, index, the operation state): only the git
    // directory's entry counts, so one worktree never shows another's merge or index.
    const dir_entry* find_own(substring name) const;
};

// Pass A: listing, directory lists, alternates, packs, refs, stamps and the operation state.
void run_git_dir_pass(repository& repo, reload_run& run);
// Pass B: the configuration and what derives from it.
void run_config_pass(repository& repo, reload_run& run, SP<config>* handed_in);
// Step C.1: the index, when its file changed.
void run_index_step(repository& repo, reload_run& run);
// Passes D and E: attribute store, submodules and the working-tree scan.
void run_working_tree_pass(repository& repo, reload_run& run);
// Pass F: HEAD's tree against the index.
void run_staged_changes(repository& repo, reload_run& run);

// Parts of pass A in their own files.
void list_git_dir(repository& repo, git_dir_listing& listing);
void reload_alternates(repository& repo, const git_dir_listing& listing, int64_t stamp_time);
void scan_object_directories(repository& repo, const git_dir_listing& listing);
void reload_refs(repository& repo, const git_dir_listing& listing, bool packed_refs_changed);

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
bool submodule_files_changed(repository& repo);

} // namespace ostrel
