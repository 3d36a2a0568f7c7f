// Matching the filter against the joined paths of a commit's tree nodes without joining them: a
// node's path is its parent's path, '/' and its own name, so the filter characters the parent's
// path leaves unmatched are all that its name must hold.
#pragma once

#include "ostrel/objects/file_tree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class tree_path_matcher {
public:
    tree_path_matcher(const std::vector<ostrel::file_tree_node>& nodes, std::string_view filter);

    // Whether the filter's characters occur in order in the node's path (ignoring case), as
    // fuzzy_subsequence_match answers for the joined path. Cheapest when the nodes come in
    // pre-order with their folders asked first, as a filter pass visits them; any order answers
    // the same.
    bool matches(int32_t node);

private:
    struct open_node {
        int32_t node = -1;
        size_t unmatched = 0; // byte offset of the filter text the node's path leaves unmatched
    };

    void open_ancestors_of(int32_t node);
    void open(int32_t node);
    // The node's own part of its path: its name, after a '/' below the top level.
    std::string_view segment(int32_t node);
    // The offset past the longest prefix of filter[from, end) that occurs in order in `text`.
    size_t matched_through(size_t from, std::string_view text) const;

    const std::vector<ostrel::file_tree_node>& nodes_;
    std::string_view filter_;
    // Offsets of the filter's code points, and its end.
    std::vector<size_t> boundaries_;
    std::vector<open_node> open_;
    std::string segment_;
};
