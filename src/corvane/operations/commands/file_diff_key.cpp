// The working-directory id and key equality.
#include "corvane/operations/commands/file_diff_key.h"

// Marks work-tree files with one fixed id, recognised by value, and matches diff keys by comparing
// their members one after another.
ostrel::object_id working_directory_id() {
    ostrel::object_id id;
    id.bytes[ostrel::object_id_size - 1] = 1;
    return id;
}

bool is_working_directory_id(const ostrel::object_id& id) {
    return id == working_directory_id();
}

// A defaulted comparison would take in full_context; a member added to file_diff_key has no effect
// here until it is listed too.
bool operator==(const file_diff_key& a, const file_diff_key& b) {
    return a.old_path == b.old_path && a.new_path == b.new_path && a.old_id == b.old_id &&
           a.new_id == b.new_id && a.stamp == b.stamp && a.old_mode_kind == b.old_mode_kind &&
           a.new_mode_kind == b.new_mode_kind && a.old_encoding == b.old_encoding &&
           a.new_encoding == b.new_encoding && a.newline == b.newline && a.range_start == b.range_start &&
           a.range_end == b.range_end && a.limit == b.limit;
}
