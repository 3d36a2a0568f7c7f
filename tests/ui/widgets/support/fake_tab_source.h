// A tab-set data source for tab-set tests: a list of names, one selected; each tab's cell is a
// fixed-size label of its name, a dragged tab's payload carries its name, and rows removed or
// inserted through the source are told to the subscriber in batches.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/data/table_data_source.h"
#include "ui/widgets/support/fake_table_source.h"

class fake_tab_payload : public ref_counted {
public:
    explicit fake_tab_payload(std::string n) : name(std::move(n)) {}
    std::string name;
};

class fake_tab_source : public tabset_data_source {
public:
    explicit fake_tab_source(std::vector<std::string> names) : names(std::move(names)) {}

    std::vector<std::string> names;
    int32_t selected = -1;
    double cell_width = 100;
    // Every move_selection delta, in order.
    std::vector<int32_t> moves;

    subscriber* current_subscriber() const { return subscriber_; }

    // Inserts or removes names as the owner would, in a batch of their own.
    void insert(int32_t index, std::string name, bool animate) {
        begin();
        names.insert(names.begin() + index, std::move(name));
        if (selected >= index)
            ++selected;
        if (subscriber_)
            subscriber_->rows_inserted(index, 1, animate);
        end();
    }
    void remove(int32_t index, bool animate) {
        begin();
        names.erase(names.begin() + index);
        if (selected == index)
            selected = -1;
        else if (selected > index)
            --selected;
        if (subscriber_)
            subscriber_->rows_removed(index, 1, animate);
        end();
    }
    void select(int32_t row) {
        begin();
        if (selected >= 0 && subscriber_)
            subscriber_->row_deselected(selected);
        selected = row;
        if (row >= 0 && subscriber_)
            subscriber_->row_selected(row);
        end();
    }

    void set_subscriber(subscriber* s) override { subscriber_ = s; }
    SP<control> create_cell(int32_t row, bool) override {
        if (row < 0 || row >= int32_t(names.size()))
            return nullptr;
        return make_cell(names[size_t(row)]);
    }
    int32_t row_count() override { return int32_t(names.size()); }
    SP<ref_counted> drag_payload(int32_t row) override {
        if (row < 0 || row >= int32_t(names.size()))
            return nullptr;
        return SP<ref_counted>(new fake_tab_payload(names[size_t(row)]));
    }
    int32_t drop_index(int32_t index, ref_counted*) override { return index; }
    void remove_row(int32_t index) override { remove(index, false); }
    void insert_row(int32_t index, ref_counted* payload) override {
        auto* tab = dynamic_cast<fake_tab_payload*>(payload);
        insert(index, tab ? tab->name : "?", false);
        select(index);
    }
    SP<control> create_drop_cell(ref_counted* payload) override {
        auto* tab = dynamic_cast<fake_tab_payload*>(payload);
        return tab ? make_cell(tab->name) : nullptr;
    }
    bool row_clicked(int32_t index, const px_mouse_button_event_t& event) override {
        if (event.click_count > 0 && event.button == px_button_left && index != selected)
            select(index);
        return false;
    }
    bool is_selectable(int32_t) override { return true; }
    bool is_selected(int32_t row) override { return row == selected; }
    void move_selection(int32_t delta, bool, bool) override { moves.push_back(delta); }
    void select_first() override {}
    void select_last() override {}

protected:
    // The cell of a tab of that name.
    virtual SP<control> make_cell(const std::string& name) {
        SP<control> cell(new fixed_label_control(name, {cell_width, 20}));
        cell->set_bounds({0, 0, cell_width, 20});
        return cell;
    }

private:
    void begin() {
        if (subscriber_)
            subscriber_->begin_changes();
    }
    void end() {
        if (subscriber_)
            subscriber_->end_changes();
    }
    subscriber* subscriber_ = nullptr;
};
