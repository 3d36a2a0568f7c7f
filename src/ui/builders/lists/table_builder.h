// The declarative table: a row count, a row function, the row changes since the previous render and
// the selection to show, turned into a table whose rows, selection, cursor and context menu follow
// the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/containers/index_set.h"
#include "ui/builders/lists/builder_data_source.h"
#include "ui/builders/lists/row_changes.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/data/table_control_handler.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_selection.h"

class memory_arena;
class resource_loader;
struct menu_item_t;

// Never answers null for a row below the count; the caller owns the builder. The flag is the one the
// table passes for a new row; updates pass false.
using table_row_function = std::function<std::unique_ptr<control_builder>(uint64_t row, bool is_new)>;
using table_selection_callback = std::function<void(int32_t cursor, const index_set& selected)>;
using add_menu_items_callback = std::function<void(int32_t row, menu_item_t& menu, memory_arena& arena)>;

// The rows and selection of a table builder.
class builder_table_data_source : public builder_data_source, public table_selection::handler {
public:
    builder_table_data_source(int32_t row_count, table_row_function row_function, const index_set& selected);

    table_data_source::subscriber* subscriber = nullptr;
    // The table the subscriber is, for the insertion style of kind 2 records; may be null.
    table_control* table = nullptr;
    int32_t count;
    table_row_function row_function;
    table_selection_callback on_selection_changed;
    std::function<bool(int32_t)> is_selectable_row;
    bool selectable = false;
    table_selection selection;
    bool mismatch_logged = false;

    void apply_changes(const row_change_list& changes, uint64_t builder_count);
    // Stores s; on a change with rows selected, the table scrolls to the first of them.
    void set_selection(const index_set& s);

    // --- table_selection::handler ---
    int32_t row_count() override { return count; }
    void added_to_selection(int32_t begin, int32_t end) override;
    void removed_from_selection(int32_t begin, int32_t end) override;

    // --- table_data_source ---
    void set_subscriber(table_data_source::subscriber* s) override;
    SP<control> create_cell(int32_t row, bool is_new) override;
    bool row_clicked(int32_t row, const px_mouse_button_event_t& event) override;
    bool is_selectable(int32_t row) override;
    bool is_selected(int32_t row) override { return selection.is_selected(row); }
    // Moves the cursor by delta to the nearest selectable row, clamped to the rows.
    void move_selection(int32_t delta, bool extend, bool show) override;
    int32_t selection_cursor() override { return selection.anchor(); }
    void select_first() override;
    void select_last() override;

protected:
    ~builder_table_data_source() override = default;

private:
    void select_only(int32_t row);
    void report_selection();
};

// The table's owner callbacks, copied from the builder on every render.
class builder_table_handler : public table_control_handler {
public:
    std::function<bool(int32_t, const px_mouse_button_event_t&)> on_row_event;
    std::function<void(int32_t)> on_hover;
    std::function<void(int32_t, int32_t)> on_visible_rows;

    bool row_mouse_event(int32_t row, const px_mouse_button_event_t& event) override {
        return on_row_event ? on_row_event(row, event) : false;
    }
    void visible_rows_changed(int32_t first, int32_t last_slot) override {
        if (on_visible_rows)
            on_visible_rows(first, last_slot);
    }
    void row_hovered(int32_t row) override {
        if (on_hover)
            on_hover(row);
    }
};

// A table that owns its handler and opens a context menu for its rows.
class handler_owning_table_control : public table_control {
public:
    handler_owning_table_control(SP<table_data_source> source, const char* table_class,
                                 std::string row_class);

    std::unique_ptr<builder_table_handler> owned_handler;
    bool focusable = true;
    resource_loader* menus = nullptr;
    const char* menu_name = nullptr;
    add_menu_items_callback add_menu_items;

    // "event" with a pointer position opens the menu there; without it, at the bottom-left of the
    // cursor row.
    void open_context_menu(const value& args);

    bool is_focusable() override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~handler_owning_table_control() override;
};

// "context_menu": opens the context menu of a builder's table or tree.
class context_menu_command : public command {
public:
    explicit context_menu_command(std::function<void(const value&)> open) : open_(std::move(open)) {}
    const char* name() const override { return "context_menu"; }
    using command::run;
    void run(const value& args) override { open_(args); }

private:
    std::function<void(const value&)> open_;
};

class table_builder : public basic_control_builder {
public:
    table_builder(uint64_t row_count, table_row_function row_function, row_change_list changes = {})
        : row_count(row_count), row_function(std::move(row_function)), changes(std::move(changes)) {}

    std::function<bool(int32_t, const px_mouse_button_event_t&)> on_row_event;
    std::function<void(int32_t)> on_hover;
    table_selection_callback on_selection_changed;
    std::function<void(int32_t, int32_t)> on_visible_rows;
    // Empty: every row is selectable.
    std::function<bool(int32_t)> is_selectable_row;
    uint64_t row_count;
    table_row_function row_function;
    row_change_list changes;
    bool focusable = true;
    bool selectable = true;
    // Shown on every render: the page's selection wins over the user's.
    index_set selection;
    const char* row_class = nullptr;
    resource_loader* menus = nullptr;
    const char* menu_name = nullptr;
    add_menu_items_callback add_menu_items;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;

private:
    void copy_into_source(builder_table_data_source& source) const;
    void copy_into_control(handler_owning_table_control& table) const;
};
