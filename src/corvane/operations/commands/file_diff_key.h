// The identity of one file diff as shown: its two paths and ids and how its texts are read.
#pragma once

#include "core/text/character_encoding.h"
#include "ostrel/content/text_stats.h"
#include "ostrel/objects/object_id.h"

#include <string>

// The id that stands for a file as it is in the work tree rather than a stored object: 19 zero
// bytes and a last byte 1.
ostrel::object_id working_directory_id();
bool is_working_directory_id(const ostrel::object_id& id);

struct file_diff_key {
    // Relative to the work tree, '/'-separated; either may be empty.
    std::string old_path;
    std::string new_path;
    ostrel::object_id old_id;
    ostrel::object_id new_id; // working_directory_id() for a diff against the work tree
    character_encoding old_encoding = encoding_undefined;
    character_encoding new_encoding = encoding_undefined;
    ostrel::newline_normalisation newline = ostrel::newline_normalisation::none;
};
