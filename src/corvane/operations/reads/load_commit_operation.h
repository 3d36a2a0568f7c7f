// Reading one commit for the commit details: ids, people, times, message and parents.
#pragma once

#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct commit {
    ostrel::object_id id;
    ostrel::object_id tree;
    std::string message;
    std::string author_name;
    std::string author_email;
    ostrel::packed_time author_time = 0;
    std::string committer_name; // the author's when the commit has no committer line
    std::string committer_email;
    ostrel::packed_time committer_time = 0;
    bool is_signed = false; // the commit object carries a "gpgsig" header
    std::vector<ostrel::object_id> parents;
};

class load_commit_operation final : public read_repository_operation {
public:
    // A failed read passes an empty commit; the callee looks at the result first.
    using callback = std::function<void(const operation_result&, const commit&)>;

    load_commit_operation(const ostrel::object_id& id, callback done) : id_(id), callback_(std::move(done)) {}

    void cancel() override;
    void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) override;
    void deliver() override;

private:
    ostrel::object_id id_;
    callback callback_;
    operation_result result_;
    std::optional<commit> loaded_;
};
