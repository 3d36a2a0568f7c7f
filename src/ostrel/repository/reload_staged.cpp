// The staged changes of a reload: HEAD's tree against the index, renames last.
#include "ostrel/objects/commit_parser.h"
#include "ostrel/repository/reload_passes.h"
#include "ostrel/diff/renames.h"

namespace ostrel {

namespace {

// An unborn branch (or a HEAD whose commit cannot be read) compares the empty tree.
object_id head_tree(repository& repo, object_cache* lookup) {
    if (object_id_is_zero(repo.head_id))
        return object_id{};
    auto found = repo.object_store->find_object(repo.head_id, lookup, size_limit::object);
    if (!found.ok() || found.value().type != object_type::commit || !found.value().content)
        return object_id{};
    return parse_commit(found.value().content->bytes()).tree;
}

} // namespace

void run_staged_changes(repository& repo, reload_run& run) {
    if (!run.head_changed && !run.index_changed)
        return;
    repo.staged_changes.clear();
    const object_id tree = head_tree(repo, run.lookup.get());
    diff_tree_to_index(repo.staged_changes, *repo.object_store, run.lookup.get(), repo.attribute_store.get(),
                       repo.index_entries.by_name, tree);
    if (detect_renames(*repo.object_store, run.lookup.get(), repo.staged_changes, nullptr, false))
        move_renames_last(repo.staged_changes);
}

} // namespace ostrel
