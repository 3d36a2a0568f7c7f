// A flat tree model over a list of node depths in pre-order, and a subscriber that keeps a list of
// rows from nothing but the notifications it hears.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/builders/tree/expandable_tree_data_source.h"
#include "ui/controls/tree/control.h"

// Nodes carry stable ids so that a test can follow them while items move.
class depth_tree_model : public flat_tree_data_source {
public:
    // The parent of a node is the nearest earlier node with a smaller depth, so the order of the
    // vector and the depths alone describe the tree.
    struct node {
        int32_t id = 0;
        int32_t depth = 0;
    };
    std::vector<node> nodes;
    std::vector<std::pair<int32_t, bool>> expansion_notices;
    expandable_tree_data_source* subscriber = nullptr;
    bool click_handled = false;

    // Depths in pre-order; ids are the first indexes.
    static SP<depth_tree_model> make(const std::vector<int32_t>& depths) {
        SP<depth_tree_model> m(new depth_tree_model);
        for (int32_t d : depths)
            m->nodes.push_back({m->next_id++, d});
        return m;
    }
    // Only grows, so an id taken from it never returns after its node is removed. After make it
    // equals the number of nodes.
    int32_t next_id = 0;

    int32_t size() const { return int32_t(nodes.size()); }
    // Answers -1 for an id whose node has been removed, which the oracle uses to drop stale ids.
    int32_t index_of(int32_t id) const {
        for (int32_t i = 0; i < size(); ++i)
            if (nodes[size_t(i)].id == id)
                return i;
        return -1;
    }

    void set_subscriber(expandable_tree_data_source* s) override { subscriber = s; }
    SP<control> create_control(int32_t, bool) override { return SP<control>(new control); }
    int32_t row_count() override { return size(); }
    bool is_selectable(int32_t) override { return true; }
    bool node_clicked(int32_t, const px_mouse_button_event_t&) override { return click_handled; }
    int32_t depth(int32_t item) override { return nodes.at(size_t(item)).depth; }
    // A subtree is the run of deeper nodes right after its root. With depths 0, 1, 2, 1, 0, item 0
    // stops at item 4 and has 3 descendants, and item 1 stops at item 3 and has 1.
    int32_t descendant_count(int32_t item) override {
        int32_t end = item + 1;
        while (end < size() && nodes[size_t(end)].depth > nodes[size_t(item)].depth)
            ++end;
        return end - item - 1;
    }
    // Scans back to the first smaller depth. With depths 0, 1, 2, 1, 0, item 3 passes items 2 and
    // 1 and finds item 0. A top-level item gives -1.
    int32_t parent(int32_t item) override {
        for (int32_t i = item - 1; i >= 0; --i)
            if (nodes[size_t(i)].depth < nodes[size_t(item)].depth)
                return i;
        return -1;
    }
    bool has_children(int32_t item) override { return descendant_count(item) > 0; }
    void expanded_changed(int32_t item, bool expanded) override {
        expansion_notices.emplace_back(item, expanded);
    }
};

// Keeps rows as the ids of their items and their selected flags, from the notifications alone.
class recording_tree_subscriber : public table_data_source::subscriber {
public:
    // Both are kept as references and must outlive the subscriber.
    recording_tree_subscriber(expandable_tree_data_source& source, depth_tree_model& model)
        : source_(source), model_(model) {}

    struct row {
        int32_t id = -1;
        bool selected = false;
    };
    // Rows that were visible before subscribing are not announced here, so the test has to fill
    // them in first.
    std::vector<row> rows;
    // Open begin_changes brackets; it is back at 0 once each one has been closed.
    int32_t depth = 0;
    std::vector<int32_t> changed;
    std::vector<bool> inserts_animated;

    void begin_changes() override { ++depth; }
    void end_changes() override { --depth; }
    void rows_inserted(int32_t index, int32_t count, bool animate) override {
        inserts_animated.push_back(animate);
        // The source is asked for the item while the notification runs, so it must already count
        // the new rows. Going upwards keeps each new row at its final index.
        for (int32_t i = 0; i < count; ++i)
            rows.insert(rows.begin() + index + i,
                        row{model_.nodes.at(size_t(source_.item_of_row(index + i))).id, false});
    }
    void rows_removed(int32_t index, int32_t count, bool) override {
        rows.erase(rows.begin() + index, rows.begin() + index + count);
    }
    // Keeps only the first index of the range and drops the count.
    void rows_changed(int32_t index, int32_t) override { changed.push_back(index); }
    void all_rows_changed() override {}
    void show_row(int32_t, bool, bool) override {}
    void row_selected(int32_t r) override { rows.at(size_t(r)).selected = true; }
    void row_deselected(int32_t r) override { rows.at(size_t(r)).selected = false; }

private:
    expandable_tree_data_source& source_;
    depth_tree_model& model_;
};
