// The tree read.
#include "corvane/operations/reads/load_tree_operation.h"

#include "corvane/operations/reads/read_error.h"
#include "ostrel/objects/object_cache.h"

// Loads a commit's file tree into tree_ and moves it to the callback once; cancelling drops the
// callback, so deliver() does nothing.
void load_tree_operation::cancel_work() {
    callback_ = nullptr;
}

void load_tree_operation::run(ostrel::object_store& objects, const ostrel::attribute_store*) {
    ostrel::object_cache cache;
    const result<void> loaded =
        ostrel::load_commit_file_tree(objects, &cache, commit_id_, tree_.nodes, tree_.names);
    if (!loaded.ok()) {
        // The nodes read before the failure are not to be shown.
        set_operation_error(result_, "Unable to load tree", loaded.error());
        tree_.nodes.clear();
    }
}

// Nodes and names travel in one object because the nodes' names live in its arena.
void load_tree_operation::deliver() {
    if (callback_)
        callback_(result_, std::move(tree_));
}
