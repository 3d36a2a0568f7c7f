// Reading a commit's whole file tree for the tree view.
#pragma once

#include "core/memory/memory_arena.h"
#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/objects/file_tree.h"
#include "ostrel/objects/object_id.h"

#include <functional>
#include <vector>

// The nodes in depth-first pre-order; their names live in `names`.
struct tree_data {
    std::vector<ostrel::file_tree_node> nodes;
    memory_arena names{4096, 65536};
};

class load_tree_operation final : public read_repository_operation {
public:
    // A std::function: one completion, once.
    using callback = std::function<void(const operation_result&, tree_data&&)>;

    load_tree_operation(const ostrel::object_id& commit_id, callback done)
        : commit_id_(commit_id), callback_(std::move(done)) {}

    // A missing or unreadable commit leaves the tree empty and the result successful.
    void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) override;
    void deliver() override;

protected:
    void cancel_work() override;

private:
    ostrel::object_id commit_id_;
    callback callback_;
    tree_data tree_;
};
