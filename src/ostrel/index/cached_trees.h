// The trees an index's entries make, as the index records them after a commit or a tree write:
// a comparison with a commit's tree may skip every folder whose tree id it already knows.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ostrel {

// A folder's path (empty for the top, no trailing slash) and the id of the tree its entries make.
// Only folders whose record is still valid are listed.
using cached_tree_table = std::unordered_map<std::string, object_id>;

// Reads the cached-tree extension among the extensions in [extensions, end) (the file's checksum
// excluded). A record that does not parse drops the whole table: the entries alone still tell
// everything.
void read_cached_trees(const uint8_t* extensions, const uint8_t* end, cached_tree_table& out);

} // namespace ostrel
