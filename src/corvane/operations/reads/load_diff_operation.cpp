// The commit comparison.
#include "corvane/operations/reads/load_diff_operation.h"

#include "core/text/inline_buffer.h"
#include "corvane/operations/reads/commit_read.h"
#include "corvane/operations/reads/read_error.h"
#include "ostrel/diff/renames.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_store.h"

#include <optional>

namespace {

// The commit's tree, or nothing with the read's error text set.
std::optional<ostrel::object_id> commit_tree(ostrel::object_store& objects, ostrel::object_cache& cache,
                                             const ostrel::object_id& id, operation_result& result) {
    ostrel::commit parsed;
    if (!read_commit(objects, &cache, id, result, parsed))
        return std::nullopt;
    return parsed.tree;
}

} // namespace

// Dropping the callback turns a later deliver() into a no-op; raising stop_ reaches the tree walks
// and the rename search, which are given its address.
void load_diff_operation::cancel_work() {
    callback_ = nullptr;
    stop_ = 1;
}

// Resolves the commits to trees, collects their differences in entries_ and then looks for renames
// in that list. One object cache serves all the steps.
void load_diff_operation::run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) {
    ostrel::object_cache cache;
    inline_buffer path;
    // A tree that cannot be read ends the comparison with its error: a partial list would show
    // files as added or deleted that are not.
    auto fail = [this](const ::error& cause) {
        set_operation_error(result_, "Unable to compare commits", cause);
        entries_.clear();
    };
    // With no old tree nothing can be listed as deleted, so there is no source for a rename and
    // the rename search is left out.
    if (ostrel::object_id_is_zero(old_commit_)) {
        const auto new_tree = commit_tree(objects, cache, new_commit_, result_);
        if (!new_tree)
            return;
        const result<void> listed =
            ostrel::list_tree_as_added(objects, &cache, attributes, path, *new_tree, &stop_, entries_);
        if (!listed.ok())
            fail(listed.error());
        return;
    }
    // When either commit cannot be read, commit_tree has set the error and entries_ is still
    // empty.
    const auto old_tree = commit_tree(objects, cache, old_commit_, result_);
    if (!old_tree)
        return;
    const auto new_tree = commit_tree(objects, cache, new_commit_, result_);
    if (!new_tree)
        return;
    const result<void> compared = ostrel::diff_trees(objects, &cache, attributes, path, *old_tree, *new_tree,
                                                     nullptr, &stop_, entries_);
    if (!compared.ok())
        return fail(compared.error());
    // Works on the finished list, since a rename joins entries from different places in the trees.
    const result<bool> renamed = ostrel::detect_renames(objects, &cache, entries_, &stop_, false);
    if (!renamed.ok())
        return fail(renamed.error());
    if (renamed.value())
        ostrel::move_renames_last(entries_);
}

// Moves the entries out, so it can hand them over once; after a failure the list is empty.
void load_diff_operation::deliver() {
    if (callback_)
        callback_(result_, std::move(entries_));
}
