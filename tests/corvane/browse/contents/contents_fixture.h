// Records, trees and step replay for the table-of-contents tests.
#pragma once

#include "core/text/inline_buffer.h"
#include "corvane/browse/contents/table_of_contents_model.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace contents_test {

inline std::vector<ostrel::working_diff_entry> working_files(const std::vector<std::string>& paths) {
    std::vector<ostrel::working_diff_entry> records;
    for (const std::string& path : paths) {
        ostrel::working_diff_entry record;
        record.path = path;
        records.push_back(record);
    }
    return records;
}

inline std::vector<ostrel::unmerged_file> unmerged_files(const std::vector<std::string>& paths) {
    std::vector<ostrel::unmerged_file> records;
    for (const std::string& path : paths) {
        ostrel::unmerged_file record;
        record.path = path;
        records.push_back(record);
    }
    return records;
}

// An added file, or a rename when both paths are given.
inline ostrel::diff_summary_entry change(const std::string& old_path, const std::string& new_path = "") {
    ostrel::diff_summary_entry record;
    record.old_path = old_path;
    record.new_path = new_path;
    return record;
}

inline std::vector<ostrel::diff_summary_entry> changes_of(const std::vector<std::string>& paths) {
    std::vector<ostrel::diff_summary_entry> records;
    for (const std::string& path : paths)
        records.push_back(change(path));
    return records;
}

// A commit's file tree holding the given file paths, in pre-order as git's trees give it.
inline std::unique_ptr<tree_data> tree_of(std::vector<std::string> files) {
    // Byte order of the full paths is the pre-order of git's trees, where a folder sorts as its
    // name followed by '/'.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    auto tree = std::make_unique<tree_data>();
    // In that order every folder's files follow one another, so splitting shares each folder.
    std::vector<path_tree_source> sources;
    for (size_t i = 0; i < files.size(); ++i)
        sources.push_back({substring(files[i]), static_cast<int32_t>(i)});
    for (const location_tree_entry& entry : build_path_tree(sources, false)) {
        ostrel::file_tree_node node;
        node.parent = entry.parent;
        node.descendants = static_cast<uint32_t>(entry.descendant_count);
        node.name = tree->names.copy_c_str(entry.name());
        tree->nodes.push_back(node);
    }
    return tree;
}

inline std::vector<int32_t> members(const index_set& set) {
    std::vector<int32_t> out;
    for (const index_set::range& range : set.ranges())
        for (int32_t i = range.begin; i < range.end; ++i)
            out.push_back(i);
    return out;
}

// Applies the steps to `rows`; an insertion at i brings the row that ends up at i, so it is taken
// from `target`. Fails the test on an index outside the list.
template <typename key_type>
std::vector<key_type> replay(std::vector<key_type> rows, const std::vector<list_change>& steps,
                             const std::vector<key_type>& target) {
    for (const list_change& step : steps) {
        if (step.removed) {
            if (step.index >= rows.size()) {
                ADD_FAILURE() << "removal at " << step.index << " of " << rows.size() << " rows";
                return rows;
            }
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(step.index));
        }
        if (step.inserted) {
            if (step.index > rows.size() || step.index >= target.size()) {
                ADD_FAILURE() << "insertion at " << step.index << " of " << rows.size() << " rows";
                return rows;
            }
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(step.index), target[step.index]);
        }
    }
    return rows;
}

inline std::vector<std::string> visible_paths(const table_of_contents_model& model, file_section section) {
    std::vector<std::string> out;
    for (const file_tree_entry* entry : model.visible_entries(section))
        out.push_back(entry->path);
    return out;
}

inline std::vector<std::string> visible_tree_paths(const table_of_contents_model& model,
                                                   const tree_data& tree) {
    std::vector<std::string> out;
    for (int32_t node : members(model.tree_rows.rows)) {
        inline_buffer path;
        ostrel::file_tree_path(tree.nodes, node, path);
        out.push_back(path.str());
    }
    return out;
}

inline ostrel::object_id id_of(uint8_t n) {
    ostrel::object_id id;
    id.bytes[0] = n;
    return id;
}

} // namespace contents_test
