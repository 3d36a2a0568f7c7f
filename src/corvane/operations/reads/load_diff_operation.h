// Comparing two commits' trees, with renames, for the commit details' file list.
#pragma once

#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/object_id.h"

#include <functional>
#include <vector>

class load_diff_operation final : public read_repository_operation {
public:
    // A std::function: one completion, once.
    using callback = std::function<void(const operation_result&, std::vector<ostrel::diff_summary_entry>&&)>;

    // A zero old id lists every file of the new commit as added, without renames.
    load_diff_operation(const ostrel::object_id& old_commit, const ostrel::object_id& new_commit,
                        callback done)
        : old_commit_(old_commit), new_commit_(new_commit), callback_(std::move(done)) {}

    void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) override;
    void deliver() override;

protected:
    void cancel_work() override;

private:
    ostrel::object_id old_commit_;
    ostrel::object_id new_commit_;
    callback callback_;
    std::vector<ostrel::diff_summary_entry> entries_;
};
