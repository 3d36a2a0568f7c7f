// Reading a tag, or a commit that a lightweight tag names, for the tag details.
#pragma once

#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"

#include <functional>
#include <optional>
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

class load_tag_operation final : public read_repository_operation {
public:
    using callback = std::function<void(const operation_result&, const tag_details&)>;

    load_tag_operation(const ostrel::object_id& id, callback done) : id_(id), callback_(std::move(done)) {}

    void cancel() override;
    void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) override;
    void deliver() override;

private:
    ostrel::object_id id_;
    callback callback_;
    operation_result result_;
    std::optional<tag_details> loaded_;
};
