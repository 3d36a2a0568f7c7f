// The staged changes of a reload: HEAD's tree against the index, renames last.
#include "ostrel/diff/renames.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/repository/reload_passes.h"

namespace ostrel {

namespace {

// An unborn branch (or a HEAD whose commit cannot be read) compares the empty tree.
object_id head_tree(const object_id& head_id, object_store& objects, object_cache* lookup) {
    if (object_id_is_zero(head_id))
        return object_id{};
    auto found = read_object_of_type(objects, head_id, object_type::commit, lookup, size_limit::object);
    if (!found.ok() || !found.value().content)
        return object_id{};
    return parse_commit(found.value().content->bytes()).tree;
}

} // namespace

void run_staged_changes(const object_id& head_id, const repository_stores& stores, const index_table& index,
                        std::vector<diff_summary_entry>& staged_changes, reload_run& run) {
    if (!run.head_changed && !run.index_changed)
        return;
    staged_changes.clear();
    object_store& objects = *stores.objects;
    const object_id tree = head_tree(head_id, objects, run.lookup.get());
    if (!diff_tree_to_index(staged_changes, objects, run.lookup.get(), stores.attributes.get(), index.by_name,
                            tree)
             .ok()) {
        // A tree that cannot be read stages nothing rather than a made-up list.
        staged_changes.clear();
        return;
    }
    const result<bool> renamed = detect_renames(objects, run.lookup.get(), staged_changes, nullptr, false);
    if (!renamed.ok()) {
        staged_changes.clear();
        return;
    }
    if (renamed.value())
        move_renames_last(staged_changes);
}

} // namespace ostrel
