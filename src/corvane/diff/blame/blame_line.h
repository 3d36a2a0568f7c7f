// One line of a blamed file as the blame view keeps it: the line's commit in the history graph,
// its author, where it was moved from, and the colour and age the gutter draws it with.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>

struct commit_summary;

struct blame_line {
    // The graph's node, which lives as long as the graph; possibly not loaded yet.
    const commit_summary* commit = nullptr;
    std::string author_name;
    std::string author_email;
    // Where the blamed commit moved or copied the line from; empty when it did not.
    std::string origin_path;
    uint64_t origin_line = 0;
    // The line's 0-based number in its commit.
    uint64_t line_in_commit = 0;
    uint16_t palette_index = 0;
    // 0 for the oldest commit of the file, 1 for the newest.
    double age = 0;
};

// The id of the line's commit; the zero id without a node.
const ostrel::object_id& blame_commit_id(const blame_line& entry);
