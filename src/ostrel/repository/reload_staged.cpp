// The staged changes of a reload: HEAD's tree against the index, renames last.
#include "ostrel/diff/renames.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/tree_parser.h"
#include "ostrel/repository/reload_passes.h"

namespace ostrel {

namespace {

error head_failure(const std::string& what, const error& cause) {
    return error(cause.kind, "Unable to read " + what + ": " + cause.message, cause.location);
}

// An unborn branch compares the empty tree. A HEAD whose commit or root tree cannot be read is
// a failure: comparing the empty tree would show every file as added.
result<object_id> head_tree(const object_id& head_id, object_store& objects, object_cache* lookup) {
    if (object_id_is_zero(head_id))
        return object_id{};
    const std::string commit_name = "HEAD commit " + to_hex(head_id);
    auto found = read_object_of_type(objects, head_id, object_type::commit, lookup, size_limit::object);
    if (!found.ok())
        return head_failure(commit_name, found.error());
    const commit parsed = parse_commit(found.value().content->bytes());
    if (!parsed.valid)
        return error(error_kind::malformed, "Unable to read " + commit_name + ": not a valid commit");
    const std::string tree_name = "HEAD tree " + to_hex(parsed.tree);
    auto tree = read_object_of_type(objects, parsed.tree, object_type::tree, lookup, size_limit::object);
    if (!tree.ok())
        return head_failure(tree_name, tree.error());
    std::vector<tree_entry> entries;
    if (!parse_tree(tree.value().content->bytes(), entries))
        return error(error_kind::malformed, "Unable to read " + tree_name + ": not a valid tree");
    return parsed.tree;
}

} // namespace

void run_staged_changes(const operation_state& operation, substring git_dir, const repository_stores& stores,
                        const index_table& index, working_tree_state& working_tree, file_stat& index_stamp,
                        reload_run& run) {
    const object_id& head_id = operation.head_id;
    if (!run.head_changed && !run.index_changed)
        return;
    std::vector<diff_summary_entry>& staged_changes = working_tree.staged_changes;
    staged_changes.clear();
    if (working_tree.failure)
        return;
    object_store& objects = *stores.objects;
    // Nothing is listed from a failed read: the snapshot carries the failure instead.
    auto fail = [&](error cause) {
        staged_changes.clear();
        reload_failed(working_tree, index_stamp, std::move(cause));
        working_tree.working_changes.clear();
        working_tree.unmerged_files.clear();
    };
    // A HEAD holding neither "ref: refs/..." nor an id is not an unborn branch: git does not take
    // the folder for a repository at all.
    if (object_id_is_zero(head_id) && !operation.head.symbolic)
        return fail(error(error_kind::malformed, "Unable to read HEAD " + git_dir.to_string() +
                                                     "/HEAD: neither a reference nor an object id"));
    auto root = head_tree(head_id, objects, run.lookup.get());
    if (!root.ok())
        return fail(root.take_error());
    // A tree below the root that cannot be read fails the reload like the root itself.
    result<void> compared =
        diff_tree_to_index(staged_changes, objects, run.lookup.get(), stores.attributes.get(), index.by_name,
                           root.value(), &index.cached_trees);
    if (!compared.ok())
        return fail(compared.take_error());
    result<bool> renamed = detect_renames(objects, run.lookup.get(), staged_changes, nullptr, false);
    if (!renamed.ok())
        return fail(renamed.take_error());
    if (renamed.value())
        move_renames_last(staged_changes);
}

} // namespace ostrel
