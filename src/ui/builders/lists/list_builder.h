// The declarative list: a row count, a row function and the row changes since the previous render,
// turned into a list control whose row controls are kept and updated in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/builders/lists/builder_data_source.h"
#include "ui/builders/lists/row_changes.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/data/table_data_source.h"

class list_control;

// Never answers null for a row below the count; the caller owns the builder.
using list_row_function = std::function<std::unique_ptr<control_builder>(uint64_t row)>;

// The rows of a list builder: a count and the function that describes each row.
class builder_list_data_source : public builder_data_source {
public:
    builder_list_data_source(int32_t row_count, list_row_function row_function, bool append_only)
        : count(row_count), row_function(std::move(row_function)), append_only(append_only) {}

    table_data_source::subscriber* subscriber = nullptr;
    int32_t count;
    list_row_function row_function;
    bool append_only;
    bool mismatch_logged = false;

    // Replays the changes (or the growth of an append-only list) as notices to the list.
    void apply_changes(const row_change_list& changes, uint64_t builder_count);

    void set_subscriber(table_data_source::subscriber* s) override { subscriber = s; }
    // The row's control at its preferred size.
    SP<control> create_cell(int32_t row, bool is_new) override;
    int32_t row_count() override { return count; }
    bool row_clicked(int32_t, const px_mouse_button_event_t&) override { return false; }
    bool is_selectable(int32_t) override { return false; }
    bool is_selected(int32_t) override { return false; }
    void move_selection(int32_t, bool, bool) override {}
    void select_first() override {}
    void select_last() override {}

protected:
    ~builder_list_data_source() override = default;
};

class list_builder : public control_builder {
public:
    list_builder(uint64_t row_count, list_row_function row_function, row_change_list changes = {},
                 bool append_only = false)
        : row_count(row_count), row_function(std::move(row_function)), changes(std::move(changes)),
          append_only(append_only) {}

    uint64_t row_count;
    list_row_function row_function;
    std::function<void()> on_enter;
    std::function<void()> on_exit;
    // The rows [first, end) meeting the view, told during layout whenever they change.
    std::function<void(int32_t first, int32_t end)> on_visible_rows;
    row_change_list changes;
    // The list only ever grows at its end; changes are ignored.
    bool append_only;

    // Replays the changes, then updates every existing row's content in place.
    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
