// A table data source for table tests: row i's cell is a fixed-size label "row i" made on demand
// (nothing is stored per row), or, with an item list, a label "item N" of the row's item. It records
// what the table asks of it and tells its subscriber about changes in batches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/data/table_data_source.h"
#include "ui/widgets/labels/label_control.h"

// A label whose measure is a fixed size, so row heights do not depend on fonts.
class fixed_label_control : public label_control {
public:
    fixed_label_control(std::string text, vec2 size) : label_control(std::move(text)), size_(size) {}

    measure_result measure(vec2) override {
        measure_result m;
        m.minimum = size_;
        m.preferred = size_;
        return m;
    }

private:
    vec2 size_;
};

// The payload of a dragged row: the row it was taken from.
class fake_row_payload : public ref_counted {
public:
    explicit fake_row_payload(int32_t r) : row(r) {}
    int32_t row;
};

class fake_table_source : public table_data_source {
public:
    explicit fake_table_source(int32_t rows = 0) : rows_(rows) {}

    // --- Set by tests ---

    // The size every cell measures with.
    vec2 cell_size{100, 20};
    // When set, a row's cell width comes from here instead of cell_size.x.
    std::function<double(int32_t)> cell_width;
    // Rows whose create_cell answers none.
    std::set<int32_t> rows_without_cell;
    std::set<int32_t> selected;
    // What selection_cursor answers.
    int32_t cursor = -1;
    std::set<int32_t> highlighted;
    // drag_payload answers a payload for every row.
    bool draggable = false;
    // drop_index answers this for every index when set, else the index itself.
    std::function<int32_t(int32_t)> drop_rule;
    // row_clicked and source_handle_event answer these.
    bool click_answer = false;
    bool event_answer = false;

    // --- Records ---

    // (row, new flag) of every create_cell.
    std::vector<std::pair<int32_t, bool>> created_cells;
    // The other calls the table makes, as text: "row_clicked 3 press", "remove_row 2",
    // "insert_row 4", "row_moved", "row_drag_cancelled", "move_selection -1 extend show",
    // "select_first", "select_last", "move_left words", "move_right chars", "source_handle_event".
    std::vector<std::string> calls;
    void clear_records() {
        created_cells.clear();
        calls.clear();
    }

    subscriber* current_subscriber() const { return subscriber_; }

    // --- Rows ---

    // Without notifying the subscriber (before a table exists, or with all_rows_changed after).
    void set_row_count(int32_t rows) {
        rows_ = rows;
        if (use_items_)
            items_.resize(size_t(rows), -1);
    }
    // From now on row r shows item items[r]; the row count becomes the list's size.
    void use_items(std::vector<int64_t> items) {
        use_items_ = true;
        items_ = std::move(items);
        rows_ = int32_t(items_.size());
    }
    const std::vector<int64_t>& items() const { return items_; }
    // The text a row's cell shows.
    std::string row_text(int32_t r) const {
        if (use_items_)
            return "item " + std::to_string(items_[size_t(r)]);
        return "row " + std::to_string(r);
    }

    // --- Changes, told to the subscriber; the batch helpers open a batch of their own ---

    void begin() {
        if (subscriber_)
            subscriber_->begin_changes();
    }
    void end() {
        if (subscriber_)
            subscriber_->end_changes();
    }
    // Inside the caller's batch. With items, new_items gives the inserted items (else -1 each).
    void insert_rows_in_batch(int32_t index, int32_t count, bool animate = true,
                              const std::vector<int64_t>& new_items = {}) {
        if (use_items_) {
            std::vector<int64_t> added(size_t(count), -1);
            for (size_t i = 0; i < added.size() && i < new_items.size(); ++i)
                added[i] = new_items[i];
            items_.insert(items_.begin() + index, added.begin(), added.end());
        }
        rows_ += count;
        shift_sets_inserted(index, count);
        if (subscriber_)
            subscriber_->rows_inserted(index, count, animate);
    }
    void remove_rows_in_batch(int32_t index, int32_t count, bool animate = true) {
        if (use_items_)
            items_.erase(items_.begin() + index, items_.begin() + index + count);
        rows_ -= count;
        shift_sets_removed(index, count);
        if (subscriber_)
            subscriber_->rows_removed(index, count, animate);
    }
    // With items, replaces the items of the rows before telling the subscriber.
    void change_rows_in_batch(int32_t index, int32_t count, const std::vector<int64_t>& new_items = {}) {
        for (size_t i = 0; use_items_ && i < new_items.size(); ++i)
            items_[size_t(index) + i] = new_items[i];
        if (subscriber_)
            subscriber_->rows_changed(index, count);
    }
    void insert_rows(int32_t index, int32_t count, bool animate = true,
                     const std::vector<int64_t>& new_items = {}) {
        begin();
        insert_rows_in_batch(index, count, animate, new_items);
        end();
    }
    void remove_rows(int32_t index, int32_t count, bool animate = true) {
        begin();
        remove_rows_in_batch(index, count, animate);
        end();
    }
    void select_row(int32_t r) {
        selected.insert(r);
        if (subscriber_)
            subscriber_->row_selected(r);
    }
    void deselect_row(int32_t r) {
        selected.erase(r);
        if (subscriber_)
            subscriber_->row_deselected(r);
    }

    // --- table_data_source ---

    void set_subscriber(subscriber* s) override { subscriber_ = s; }
    SP<control> create_cell(int32_t row, bool is_new) override {
        created_cells.emplace_back(row, is_new);
        if (row < 0 || row >= rows_ || rows_without_cell.count(row))
            return nullptr;
        vec2 size = cell_size;
        if (cell_width)
            size.x = cell_width(row);
        SP<control> cell(new fixed_label_control(row_text(row), size));
        cell->set_bounds({0, 0, size.x, size.y});
        return cell;
    }
    int32_t row_count() override { return rows_; }
    SP<ref_counted> drag_payload(int32_t row) override {
        if (!draggable)
            return nullptr;
        return SP<ref_counted>(new fake_row_payload(row));
    }
    int32_t drop_index(int32_t index, ref_counted*) override { return drop_rule ? drop_rule(index) : index; }
    // Moves the row as a drag does: remove_row then insert_row with the same payload.
    void remove_row(int32_t index) override {
        calls.push_back("remove_row " + std::to_string(index));
        moving_item_ = use_items_ ? items_[size_t(index)] : -1;
        remove_rows(index, 1, false);
    }
    void insert_row(int32_t index, ref_counted*) override {
        calls.push_back("insert_row " + std::to_string(index));
        insert_rows(index, 1, false, {moving_item_});
    }
    void row_moved(ref_counted*) override { calls.push_back("row_moved"); }
    void row_drag_cancelled(ref_counted*) override { calls.push_back("row_drag_cancelled"); }
    SP<control> create_drop_cell(ref_counted*) override { return nullptr; }
    bool source_handle_event(const px_event_t&) override {
        calls.push_back("source_handle_event");
        return event_answer;
    }
    bool row_clicked(int32_t index, const px_mouse_button_event_t& event) override {
        calls.push_back("row_clicked " + std::to_string(index) + (event.click_count ? " press" : " release"));
        return click_answer;
    }
    bool is_selectable(int32_t) override { return true; }
    bool is_selected(int32_t row) override { return selected.count(row) != 0; }
    bool is_highlighted(int32_t row) override { return highlighted.count(row) != 0; }
    void move_selection(int32_t delta, bool extend, bool show) override {
        calls.push_back("move_selection " + std::to_string(delta) + (extend ? " extend" : "") +
                        (show ? " show" : ""));
    }
    int32_t selection_cursor() override { return cursor; }
    void select_first() override { calls.push_back("select_first"); }
    void select_last() override { calls.push_back("select_last"); }
    void move_left(bool by_words) override {
        calls.push_back(by_words ? "move_left words" : "move_left chars");
    }
    void move_right(bool by_words) override {
        calls.push_back(by_words ? "move_right words" : "move_right chars");
    }

private:
    void shift_sets_inserted(int32_t index, int32_t count) {
        for (std::set<int32_t>* s : {&selected, &highlighted}) {
            std::set<int32_t> moved;
            for (int32_t r : *s)
                moved.insert(r >= index ? r + count : r);
            *s = std::move(moved);
        }
    }
    void shift_sets_removed(int32_t index, int32_t count) {
        for (std::set<int32_t>* s : {&selected, &highlighted}) {
            std::set<int32_t> moved;
            for (int32_t r : *s) {
                if (r >= index + count)
                    moved.insert(r - count);
                else if (r < index)
                    moved.insert(r);
            }
            *s = std::move(moved);
        }
    }

    subscriber* subscriber_ = nullptr;
    int32_t rows_;
    bool use_items_ = false;
    std::vector<int64_t> items_;
    int64_t moving_item_ = -1;
};
