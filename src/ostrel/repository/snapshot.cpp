// A repository's snapshot: the loaded state as one value for the user interface, the stores
// and directory lists shared, everything else copied.
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"

namespace ostrel {

repository_snapshot& repository::snapshot(repository_snapshot& out) const {
    // Built aside and then moved in, so that a failed allocation leaves `out` as it was and
    // releases what was taken.
    repository_snapshot made;
    made.config = config;
    made.object_store = object_store;
    made.attribute_store = attribute_store;
    made.working_tree_loaded = working_tree_loaded;
    made.rebase_in_progress = rebase_in_progress;
    made.rebase_stopped = rebase_amend_pending || rebase_break_pending;
    made.head_id = head_id;
    made.merge_head_ids = merge_head_ids;
    made.cherry_pick_head_id = cherry_pick_head_id;
    made.revert_head_id = revert_head_id;
    made.rebase_head_id = rebase_head_id;
    made.head = head;
    made.cherry_pick_head = cherry_pick_head;
    made.revert_head = revert_head;
    made.rebase_head = rebase_head;
    made.merge_message = merge_message;
    made.remote_branches = remote_branches;
    made.local_branches = local_branches;
    made.tags = tags;
    made.remotes = remotes;
    made.upstreams = upstreams;
    made.head_reflog = head_reflog;
    made.stash_reflog = stash_reflog;
    made.index_generation = index_generation;
    made.working_changes = working_changes;
    made.staged_changes = staged_changes;
    made.unmerged_files = unmerged_files;
    made.submodules = submodules;
    made.git_dir_directories = git_dir_directories;
    made.common_dir_directories = common_dir_directories;
    made.working_tree_directories = working_tree_directories;
    made.submodule_directories = submodule_directories;
    made.ignored_directories = ignored_directories;
    made.ignored_files = ignored_files;
    made.symlinks_disabled = symlinks_disabled;
    out = std::move(made);
    return out;
}

} // namespace ostrel
