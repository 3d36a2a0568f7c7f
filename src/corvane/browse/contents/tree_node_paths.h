// The joined paths of a commit's tree nodes, built incrementally while walking them in pre-order.
#pragma once

#include "core/text/substring.h"
#include "ostrel/objects/file_tree.h"

#include <cstdint>
#include <string>
#include <vector>

// Reuses the parent's path from the previous call when the nodes come in pre-order (as a filter
// pass visits a tree whose shown rows always include their folders), so a path costs its own name;
// any other order still gives the right path.
class tree_node_paths {
public:
    explicit tree_node_paths(const std::vector<ostrel::file_tree_node>& nodes) : nodes_(nodes) {}

    // The names of the node's ancestors and its own, joined by '/'; valid until the next call.
    substring path_of(int32_t node);

private:
    struct open_node {
        int32_t node = -1;
        size_t length = 0; // of the node's path, a prefix of path_
    };

    void open_ancestors_of(int32_t node);
    void open(int32_t node);

    const std::vector<ostrel::file_tree_node>& nodes_;
    std::vector<open_node> open_;
    std::string path_;
};
