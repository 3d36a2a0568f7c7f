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

git_dir_changes compare_stamps(repository& repo, const git_dir_listing& listing, reload_run& run) {
    const int64_t taken = repo.stamp_time;
    auto own = [&](const char* name, file_stat& remembered) {
        return update_stamp(remembered, stamp_of(listing.find_own(name)), true, taken);
    };
    auto shared = [&](const char* name, file_stat& remembered) {
        return update_stamp(remembered, stamp_of(listing.find(name)), true, taken);
    };
    git_dir_changes changes;
    run.index_changed = own("index", repo.index_stat);
    changes.merge_head = own("MERGE_HEAD", repo.merge_head_stat);
    changes.merge_message = own("MERGE_MSG", repo.merge_message_stat);
    changes.cherry_pick_head = own("CHERRY_PICK_HEAD", repo.cherry_pick_head_stat);
    changes.revert_head = own("REVERT_HEAD", repo.revert_head_stat);
    changes.rebase_head = own("REBASE_HEAD", repo.rebase_head_stat);
    changes.packed_refs = shared("packed-refs", repo.packed_refs_stat);
    changes.head_reflog = own("logs/HEAD", repo.head_reflog_stat);
    changes.stash_reflog = shared("logs/refs/stash", repo.stash_reflog_stat);
    run.config_file_changed = shared("config", repo.config_stat);
    changes.rebase_done =
        update_stamp(repo.rebase_done_stat, stamp_of(listing.find_own("rebase-merge/done")), false, taken);
    repo.rebase_amend_pending = listing.find_own("rebase-merge/amend") != nullptr;
    return changes;
}

bool head_files_changed(const repository& repo, const git_dir_listing& listing) {
    if (repo.head_files.empty())
        return true;
    for (const tracked_file& file : repo.head_files)
        if (stamps_differ(file.stat, stamp_of(listing.find(file.path))))
            return true;
    return false;
}

// The operation state belongs to each worktree. Its own readers look in the git directory only;
// an operation head and the HEAD reflog are read through the two-directory readers (a symbolic
// ref's target lives in the common directory), so when the git directory has no such file, the
// common directory's one (another worktree's operation) must not be read in its place.
void read_operation_state(repository& repo, const git_dir_changes& changes, bool head_changed) {
    if (changes.merge_message)
        read_merge_message(repo);
    if (head_changed)
        resolve_head(repo);
    if (changes.merge_head)
        read_merge_heads(repo);
    auto operation_head = [&](bool changed, const file_stat& stamp, const char* name, ref_target& record,
                              object_id& id) {
        if (!changed)
            return;
        if (stamp_exists(stamp)) {
            resolve_operation_head(repo, name, record, id);
            return;
        }
        record = ref_target{};
        id = object_id{};
    };
    operation_head(changes.cherry_pick_head, repo.cherry_pick_head_stat, "CHERRY_PICK_HEAD",
                   repo.cherry_pick_head, repo.cherry_pick_head_id);
    operation_head(changes.revert_head, repo.revert_head_stat, "REVERT_HEAD", repo.revert_head,
                   repo.revert_head_id);
    operation_head(changes.rebase_head, repo.rebase_head_stat, "REBASE_HEAD", repo.rebase_head,
                   repo.rebase_head_id);
    if (changes.rebase_done)
        read_rebase_break_pending(repo);
    if (changes.head_reflog) {
        if (stamp_exists(repo.head_reflog_stat))
            read_reflog(repo, "logs/HEAD", repo.head_reflog);
        else
            repo.head_reflog.clear();
    }
    if (changes.stash_reflog)
        read_reflog(repo, "logs/refs/stash", repo.stash_reflog);
}

} // namespace

void run_git_dir_pass(repository& repo, reload_run& run) {
    git_dir_listing listing;
    list_git_dir(repo, listing);
    reload_alternates(repo, listing, repo.stamp_time);
    scan_object_directories(repo, listing);
    const git_dir_changes changes = compare_stamps(repo, listing, run);
    repo.stamp_time = run.start_time;
    reload_refs(repo, listing, changes.packed_refs);
    run.head_changed = head_files_changed(repo, listing);
    // Before the first discovery (and in a repository without submodules) the list is empty.
    if (repo.submodule_files.empty() || submodule_files_changed(repo))
        run.submodules_marked = true;
    read_operation_state(repo, changes, run.head_changed);
}

} // namespace ostrel
