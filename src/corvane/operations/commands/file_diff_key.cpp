// The working-directory id.
#include "corvane/operations/commands/file_diff_key.h"

ostrel::object_id working_directory_id() {
    ostrel::object_id id;
    id.bytes[ostrel::object_id_size - 1] = 1;
    return id;
}

bool is_working_directory_id(const ostrel::object_id& id) {
    return id == working_directory_id();
}
