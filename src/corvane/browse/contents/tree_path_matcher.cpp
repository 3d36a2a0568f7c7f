// Filter matches on tree paths, carried from folder to child.
#include "corvane/browse/contents/tree_path_matcher.h"

#include "core/text/fuzzy_match.h"
#include "core/text/utf8_decode.h"

#include <algorithm>

tree_path_matcher::tree_path_matcher(const std::vector<ostrel::file_tree_node>& nodes,
                                     std::string_view filter)
    : nodes_(nodes), filter_(filter) {
    // Split where the matcher's decoding splits, a malformed byte being a character of its own.
    for (size_t at = 0; at < filter.size();) {
        boundaries_.push_back(at);
        uint32_t state = utf8_accept;
        uint32_t code_point = 0;
        size_t next = at;
        while (next < filter.size()) {
            utf8_decode_step(state, code_point, static_cast<uint8_t>(filter[next++]));
            if (state == utf8_accept || state == utf8_reject)
                break;
        }
        at = state == utf8_accept ? next : at + 1;
    }
    boundaries_.push_back(filter.size());
}

bool tree_path_matcher::matches(int32_t node) {
    const int32_t parent = nodes_[static_cast<size_t>(node)].parent;
    while (!open_.empty() && open_.back().node != parent)
        open_.pop_back();
    if (parent >= 0 && open_.empty())
        open_ancestors_of(node);
    if (nodes_[static_cast<size_t>(node)].descendants == 0) {
        const size_t unmatched = open_.empty() ? 0 : open_.back().unmatched;
        return unmatched == filter_.size() ||
               fuzzy_subsequence_match(filter_.substr(unmatched), segment(node));
    }
    open(node);
    return open_.back().unmatched == filter_.size();
}

void tree_path_matcher::open_ancestors_of(int32_t node) {
    std::vector<int32_t> chain;
    for (int32_t at = nodes_[static_cast<size_t>(node)].parent; at >= 0;
         at = nodes_[static_cast<size_t>(at)].parent)
        chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    for (int32_t ancestor : chain)
        open(ancestor);
}

void tree_path_matcher::open(int32_t node) {
    const size_t from = open_.empty() ? 0 : open_.back().unmatched;
    open_.push_back({node, matched_through(from, segment(node))});
}

std::string_view tree_path_matcher::segment(int32_t node) {
    const ostrel::file_tree_node& entry = nodes_[static_cast<size_t>(node)];
    segment_.clear();
    if (entry.parent >= 0)
        segment_.push_back('/');
    if (entry.name)
        segment_.append(entry.name);
    return segment_;
}

// Matching a subsequence greedily from the left is optimal, so the part of the filter a path
// leaves unmatched is the part after the longest prefix the path holds; prefixes that the text
// holds are monotone in their length, hence the bisection.
size_t tree_path_matcher::matched_through(size_t from, std::string_view text) const {
    if (from == filter_.size())
        return from;
    const auto first = std::lower_bound(boundaries_.begin(), boundaries_.end(), from);
    size_t low = static_cast<size_t>(first - boundaries_.begin()); // a prefix the text holds
    size_t high = boundaries_.size() - 1;                          // the whole rest
    if (fuzzy_subsequence_match(filter_.substr(from), text))
        return filter_.size();
    // Invariant: the prefix ending at boundaries_[low] is held, the one at boundaries_[high] is not.
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (fuzzy_subsequence_match(filter_.substr(from, boundaries_[middle] - from), text))
            low = middle;
        else
            high = middle;
    }
    return boundaries_[low];
}
