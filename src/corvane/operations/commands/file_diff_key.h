// The identity of one file diff as shown: its two paths and ids and how its texts are read. Keys
// are matched against loaded diffs member by member, except full_context.
#pragma once

#include "core/text/character_encoding.h"
#include "corvane/operations/commands/file_mode_kind.h"
#include "ostrel/content/text_stats.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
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
    // Changes when a working file's content may have changed; only for telling keys apart.
    uint64_t stamp = 0;
    file_mode_kind old_mode_kind = file_mode_kind::regular;
    file_mode_kind new_mode_kind = file_mode_kind::regular;
    character_encoding old_encoding = encoding_undefined;
    character_encoding new_encoding = encoding_undefined;
    ostrel::newline_normalisation newline = ostrel::newline_normalisation::none;
    // A range of lines the diff is asked to cover (a search match); 0, 0 for none.
    uint32_t range_start = 0;
    uint32_t range_end = 0;
    // Asked for when the diff is first read; a loaded diff serves the key either way.
    bool full_context = false;
    ostrel::size_limit limit = ostrel::size_limit::automatic_diff;

    // The path the diff is read under: the new path, else the old one.
    const std::string& path() const { return new_path.empty() ? old_path : new_path; }

    // Every member but full_context.
    friend bool operator==(const file_diff_key& a, const file_diff_key& b);
};
