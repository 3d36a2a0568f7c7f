// Joined tree-node paths for the filter.
#include "corvane/browse/contents/tree_node_paths.h"

#include <algorithm>
#include <cstring>

// Builds joined paths in one buffer shared by a stack of open nodes: path_of pops to the node's
// parent, reopens the ancestors from the root if none is left, and open then appends the name.
substring tree_node_paths::path_of(int32_t node) {
    const int32_t parent = nodes_[static_cast<size_t>(node)].parent;
    while (!open_.empty() && open_.back().node != parent)
        open_.pop_back();
    if (parent >= 0 && open_.empty())
        open_ancestors_of(node);
    open(node);
    return substring(path_.data(), open_.back().length);
}

void tree_node_paths::open_ancestors_of(int32_t node) {
    std::vector<int32_t> chain;
    for (int32_t at = nodes_[static_cast<size_t>(node)].parent; at >= 0;
         at = nodes_[static_cast<size_t>(at)].parent)
        chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    for (int32_t ancestor : chain)
        open(ancestor);
}

void tree_node_paths::open(int32_t node) {
    const size_t parent_length = open_.empty() ? 0 : open_.back().length;
    // Cuts off an earlier sibling: after "src/a", opening "b" below "src" shrinks the buffer to 3
    // characters and yields "src/b".
    path_.resize(parent_length);
    if (!open_.empty())
        path_.push_back('/');
    const char* name = nodes_[static_cast<size_t>(node)].name;
    if (name)
        path_.append(name, std::strlen(name));
    open_.push_back({node, path_.size()});
}
