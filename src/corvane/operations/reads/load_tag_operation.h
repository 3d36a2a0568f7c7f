// Reading a tag, or a commit that a lightweight tag names, for the tag details.
#pragma once

#include "corvane/operations/reads/record_read_operation.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"

#include <string>

struct tag_details {
    ostrel::object_id id; // zero when the request named a commit
    ostrel::object_id target;
    ostrel::object_type target_type = ostrel::object_type::none;
    std::string name;
    std::string message;
    std::string tagger_name;
    std::string tagger_email;
    ostrel::packed_time tagger_time = 0;
};

class load_tag_operation final : public record_read_operation<tag_details> {
public:
    using record_read_operation::record_read_operation;

    void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) override;
};
