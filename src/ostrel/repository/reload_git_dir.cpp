// The git-directory pass of a reload: one listing, then every tracked file compared with its
// stamp, and only the changed ones read again.
#include "ostrel/repository/operation_state.h"
#include "ostrel/repository/reload_passes.h"
#include "ostrel/repository/remotes.h"

namespace ostrel {

namespace {

// Which tracked files changed in this pass.
struct git_dir_changes {
    bool merge_head = false;
    bool merge_message = false;
    bool cherry_pick_head = false;
    bool revert_head = false;
    bool rebase_head = false;
    bool packed_refs = false;
    bool head_reflog = false;
    bool stash_reflog = false;
    bool rebase_done = false;
};

git_dir_changes compare_stamps(file_stamps& stamps, const git_dir_listing& listing, reload_run& run) {
    const int64_t taken = stamps.taken_at;
    auto own = [&](const char* name, file_stat& remembered) {
        return update_stamp(remembered, stamp_of(listing.find_own(name)), true, taken);
    };
    auto shared = [&](const char* name, file_stat& remembered) {
        return update_stamp(remembered, stamp_of(listing.find(name)), true, taken);
    };
    git_dir_changes changes;
    run.index_changed = own("index", stamps.index);
    changes.merge_head = own("MERGE_HEAD", stamps.merge_head);
    changes.merge_message = own("MERGE_MSG", stamps.merge_message);
    changes.cherry_pick_head = own("CHERRY_PICK_HEAD", stamps.cherry_pick_head);
    changes.revert_head = own("REVERT_HEAD", stamps.revert_head);
    changes.rebase_head = own("REBASE_HEAD", stamps.rebase_head);
    changes.packed_refs = shared("packed-refs", stamps.packed_refs);
    changes.head_reflog = own("logs/HEAD", stamps.head_reflog);
    changes.stash_reflog = shared("logs/refs/stash", stamps.stash_reflog);
    run.config_file_changed = shared("config", stamps.config);
    changes.rebase_done =
        update_stamp(stamps.rebase_done, stamp_of(listing.find_own("rebase-merge/done")), false, taken);
    return changes;
}

bool head_files_changed(const std::vector<tracked_file>& head_files, const git_dir_listing& listing) {
    if (head_files.empty())
        return true;
    for (const tracked_file& file : head_files)
        if (stamps_differ(file.stat, stamp_of(listing.find(file.path))))
            return true;
    return false;
}

// The operation state belongs to each worktree. Its own readers look in the git directory only;
// an operation head is read through the two-directory reader (a symbolic ref's target lives in
// the common directory), so when the git directory has no such file, the common directory's one
// (another worktree's operation) must not be read in its place.
void read_operation_state(file_system& fs, const repository_paths& paths, const packed_refs& packed,
                          file_stamps& stamps, operation_state& operation, const git_dir_changes& changes,
                          bool head_changed) {
    if (changes.merge_message)
        read_merge_message(fs, paths, operation);
    if (head_changed)
        resolve_head(fs, paths, packed, stamps.packed_refs, operation, stamps.head_files);
    if (changes.merge_head)
        read_merge_heads(fs, paths, operation);
    auto operation_head = [&](bool changed, const file_stat& stamp, const char* name, ref_target& record,
                              object_id& id) {
        if (!changed)
            return;
        if (stamp_exists(stamp)) {
            resolve_operation_head(fs, paths, packed, stamps.packed_refs, name, record, id);
            return;
        }
        record = ref_target{};
        id = object_id{};
    };
    operation_head(changes.cherry_pick_head, stamps.cherry_pick_head, "CHERRY_PICK_HEAD",
                   operation.cherry_pick_head, operation.cherry_pick_head_id);
    operation_head(changes.revert_head, stamps.revert_head, "REVERT_HEAD", operation.revert_head,
                   operation.revert_head_id);
    operation_head(changes.rebase_head, stamps.rebase_head, "REBASE_HEAD", operation.rebase_head,
                   operation.rebase_head_id);
    if (changes.rebase_done)
        read_rebase_break_pending(fs, paths, operation);
}

// The HEAD reflog is each worktree's own and, like an operation head, read through the
// two-directory reader: without the git directory's file it is emptied, never read from the
// common directory. The stash is shared by every worktree.
void read_reflogs(file_system& fs, const repository_paths& paths, const file_stamps& stamps,
                  atom_table& names, ref_lists& refs, const git_dir_changes& changes) {
    if (changes.head_reflog) {
        if (stamp_exists(stamps.head_reflog))
            read_reflog(fs, paths, names, "logs/HEAD", refs.head_reflog);
        else
            refs.head_reflog.clear();
    }
    if (changes.stash_reflog)
        read_reflog(fs, paths, names, "logs/refs/stash", refs.stash_reflog);
}

} // namespace

void run_git_dir_pass(repository& repo, reload_run& run) {
    file_system& fs = *repo.fs;
    git_dir_listing listing;
    list_git_dir(fs, repo.paths, listing);
    repo.operation.rebase_in_progress = listing.rebase_directory;
    publish_git_dir_directories(repo.paths, listing, repo.names.directories, repo.directories);
    reload_alternates(fs, repo.paths, listing, repo.stamps.taken_at, repo.stamps.alternates,
                      repo.stores.alternates);
    scan_object_directories(fs, repo.paths, listing, repo.stores);
    reload_shallow(fs, repo.paths, stamp_of(listing.find_common(shallow_file_name)), repo.stamps.taken_at,
                   repo.stamps.shallow, *repo.stores.objects);
    const git_dir_changes changes = compare_stamps(repo.stamps, listing, run);
    repo.operation.rebase_amend_pending = listing.find_own("rebase-merge/amend") != nullptr;
    repo.stamps.taken_at = run.start_time;
    reload_refs(fs, repo.paths, listing, changes.packed_refs, repo.stamps.packed_refs, repo.cache.packed,
                repo.names.refs, repo.refs);
    run.head_changed = head_files_changed(repo.stamps.head_files, listing);
    // Before the first discovery (and in a repository without submodules) the list is empty.
    if (repo.stamps.submodule_files.empty() || submodule_files_changed(fs, repo.stamps.submodule_files))
        run.submodules_marked = true;
    read_operation_state(fs, repo.paths, repo.cache.packed, repo.stamps, repo.operation, changes,
                         run.head_changed);
    read_reflogs(fs, repo.paths, repo.stamps, repo.names.directories, repo.refs, changes);
}

} // namespace ostrel
