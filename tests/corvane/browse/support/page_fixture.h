// A browse page over a small history made in its own commit graph, for the subscription tables.
#pragma once

#include "corvane/browse/model/browse_page.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browse_test {

// An id whose every byte is n.
inline ostrel::object_id id_of(uint8_t n) {
    ostrel::object_id id;
    id.bytes.fill(n);
    return id;
}

inline ostrel::diff_summary_entry changed_file(const std::string& path, uint8_t old_byte = 1,
                                               uint8_t new_byte = 2) {
    ostrel::diff_summary_entry e;
    e.old_path = path;
    e.new_path = path;
    e.old_id = id_of(old_byte);
    e.new_id = id_of(new_byte);
    e.old_mode = 0100644;
    e.new_mode = 0100644;
    return e;
}

inline ostrel::working_diff_entry working_file(const std::string& path, bool tracked) {
    ostrel::working_diff_entry e;
    e.path = path;
    if (tracked)
        e.old_id = id_of(7);
    e.exists = true;
    e.stat_hash = 99;
    return e;
}

struct page_fixture {
    browse_page page;
    std::vector<browse_page_message> posted;

    // A linear history, newest first: node i's parent is node i + 1; the last is a root.
    void make_history(int count) {
        std::vector<commit_summary*> nodes;
        const locked_graph graph = page.lock_graph();
        for (int i = 0; i < count; ++i)
            nodes.push_back(graph.get_or_add_commit(id_of(static_cast<uint8_t>(0x10 + i))));
        for (int i = count - 1; i >= 0; --i) {
            ostrel::object_id parent = id_of(static_cast<uint8_t>(0x10 + i + 1));
            graph.fill_commit(nodes[i], commit_fields{}, &parent, i + 1 < count ? 1 : 0, nullptr);
        }
        page.history.rows = nodes;
    }
    ostrel::object_id row_id(int row) const { return page.history.rows[static_cast<size_t>(row)]->id; }
    void select_rows(int32_t first, int32_t end) { page.history_selection = index_set({{first, end}}); }

    // The page has been delivered the comparison of the selected commit with its base.
    loaded_tree_diff& deliver_tree_diff(std::vector<ostrel::diff_summary_entry> entries) {
        page.tree_diffs.push_back(
            {{selected_commit_id(page), selected_commit(page)},
             std::make_shared<const std::vector<ostrel::diff_summary_entry>>(std::move(entries)),
             {},
             {}});
        return page.tree_diffs.back();
    }

    repository_subscription subscribe() {
        return page.subscriptions([this](browse_page_message&& m) { posted.push_back(std::move(m)); });
    }
};

} // namespace browse_test
