// Tree objects: entries of mode, name and id, pointing into the tree's bytes.
#pragma once

#include "core/text/substring.h"
#include "ostrel/objects/git_mode.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <vector>

namespace ostrel {

// Views into the tree's buffer: keep it alive while using the entry.
struct tree_entry {
    const uint8_t* id = nullptr; // 20 bytes
    const char* name = nullptr;  // not counting the NUL after it
    uint64_t name_length = 0;
    uint16_t mode = 0;

    substring name_view() const { return substring(name, name_length); }
    object_id object() const;
};

// Entries in stored order (git's tree order, not checked). False, with no entries, for a tree
// that is damaged anywhere.
bool parse_tree(substring content, std::vector<tree_entry>& entries);

} // namespace ostrel
