// One sample message of every browse page kind, each payload owning heap memory where it can.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/load_tree_operation.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace message_samples {

// Longer than any short-string buffer, so every text lives on the heap.
inline std::string long_text(const std::string& tag) {
    return tag + " / a text long enough to be allocated on the heap";
}

inline ostrel::object_id id_of(uint8_t n) {
    ostrel::object_id id;
    id.bytes.fill(n);
    return id;
}

inline git_command stage_command(const std::string& path) {
    return {stage_files_payload{{long_text(path), long_text(path + "2")}}};
}

inline value json_object(const std::string& tag) {
    value::object members;
    members[long_text("key")] = value(long_text(tag));
    members["list"] = value(value::array{value(1), value(long_text("element"))});
    return value(std::move(members));
}

inline file_diff_key diff_key(const std::string& path) {
    file_diff_key key;
    key.old_path = long_text(path);
    key.new_path = long_text(path);
    key.old_id = id_of(1);
    key.new_id = id_of(2);
    return key;
}

inline ostrel::diff_summary_entry summary_entry(const std::string& path) {
    ostrel::diff_summary_entry e;
    e.old_path = long_text(path);
    e.new_path = long_text(path);
    return e;
}

inline ostrel::unmerged_file unmerged(const std::string& path) {
    ostrel::unmerged_file file;
    file.path = long_text(path);
    file.base.id = id_of(3);
    return file;
}

struct kind_case {
    size_t kind; // the message's, read when the row was made
    const char* name;
    browse_page_message message;
};

// One row per kind, in order, named as its record. Payload-free kinds
// carry an empty record.
std::vector<kind_case> every_kind();

} // namespace message_samples
