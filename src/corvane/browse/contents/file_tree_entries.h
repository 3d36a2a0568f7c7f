// The rows of path lists and trees: records with paths split into folder rows, in pre-order.
#pragma once

#include "core/text/substring.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {
struct diff_summary_entry;
struct unmerged_file;
struct working_diff_entry;
} // namespace ostrel

// One row of a working-directory list. A folder's path ends with '/'. The row shows
// path[name_begin, name_end): a folder's own name, a file's last component in a tree, the whole
// path in a flat list. The descendants of a row follow it contiguously.
struct file_tree_entry {
    std::string path;
    uint64_t name_begin = 0;
    uint64_t name_end = 0;
    int32_t parent = -1;
    int32_t descendant_count = 0;
    int32_t item = -1; // the source record; -1 for a folder

    substring name() const { return substring(path.data() + name_begin, path.data() + name_end); }
    bool operator==(const file_tree_entry&) const = default;
};

// The same row without ownership: `path` views the item's own name text (a folder's view ends with
// its '/'), so the items must outlive the entries.
struct location_tree_entry {
    substring path;
    uint64_t name_begin = 0;
    uint64_t name_end = 0;
    int32_t parent = -1;
    int32_t descendant_count = 0;
    int32_t item = -1;

    substring name() const { return substring(path.begin + name_begin, path.begin + name_end); }
};

// One name to split and the item it stands for, in the order the rows are built.
struct path_tree_source {
    substring name;
    int32_t item = 0;
};

// With `flat`, every name becomes one top-level row showing the whole name. Otherwise names are
// split at '/' into folder rows; folders are shared only between names that follow one another.
std::vector<location_tree_entry> build_path_tree(const std::vector<path_tree_source>& sources, bool flat);

// Items whose first member `name` is a view of their name; `item` is the position in `items`.
template <typename item_type>
requires std::convertible_to<decltype(item_type::name), substring> std::vector<location_tree_entry>
build_path_tree(const std::vector<item_type>& items, bool flat) {
    std::vector<path_tree_source> sources;
    sources.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        sources.push_back({substring(items[i].name), static_cast<int32_t>(i)});
    return build_path_tree(sources, flat);
}

// Conflicted and working files keep their input order.
std::vector<file_tree_entry> build_file_tree_entries(const std::vector<ostrel::unmerged_file>& items,
                                                     bool flat);
std::vector<file_tree_entry> build_file_tree_entries(const std::vector<ostrel::working_diff_entry>& items,
                                                     bool flat);
// Sorted by display path (unsigned bytes, a prefix first), equal paths by input position.
std::vector<file_tree_entry> build_file_tree_entries(const std::vector<ostrel::diff_summary_entry>& items,
                                                     bool flat);

// The new path when not empty, else the old one.
substring display_path(const ostrel::diff_summary_entry& entry);
