// Reading one commit for the commit details: ids, people, times, message and parents.
#pragma once

#include "corvane/operations/reads/record_read_operation.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"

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

class load_commit_operation final : public record_read_operation<commit> {
public:
    using record_read_operation::record_read_operation;

    void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) override;
};
