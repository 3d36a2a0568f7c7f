// The whole file tree of a commit, flattened for the file tree view: one vector of nodes in
// depth-first pre-order, names in one arena.
#pragma once

#include "core/base/result.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <vector>

class inline_buffer;
class memory_arena;

namespace ostrel {

class object_cache;
class object_store;

struct file_tree_node {
    int32_t parent = -1;        // index in the same vector; -1 for an entry of the top tree
    uint32_t descendants = 0;   // nodes below this one, at any depth
    const char* name = nullptr; // NUL-terminated, in the caller's arena
};

// Appends the nodes of the commit's tree. An object that cannot be read (missing, damaged, not a
// commit or tree, a tree that does not parse) ends the load with its error; the nodes appended by
// then are not to be shown.
result<void> load_commit_file_tree(object_store& store, object_cache* cache, const object_id& commit_id,
                                   std::vector<file_tree_node>& nodes, memory_arena& names);
// Appends the nodes of a tree below node `parent` (-1 for the top), folders recursively;
// submodules are not entered. Errors as above.
result<void> load_file_tree(object_store& store, object_cache* cache, const object_id& tree_id,
                            int32_t parent, std::vector<file_tree_node>& nodes, memory_arena& names);

// Appends the node's path: its parents' names and its own, separated by '/'.
void file_tree_path(const std::vector<file_tree_node>& nodes, int32_t index, inline_buffer& path);

} // namespace ostrel
