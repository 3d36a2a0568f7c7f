// The table builder, its data source with the selection and cursor rules, and the table that owns
// its handler and opens the rows' context menu.
#include "ui/builders/lists/table_builder.h"

#include <algorithm>
#include <climits>

#include "ui/builders/lists/apply_row_changes.h"
#include "ui/builders/lists/row_context_menu.h"
#include "ui/widgets/table/table_row.h"

// --- builder_table_data_source ---

builder_table_data_source::builder_table_data_source(int32_t row_count, table_row_function row_function,
                                                     const index_set& selected)
    : count(row_count), row_function(std::move(row_function)), selection(selected) {
    // From here on, selection changes come back to this source, which passes them to the table row
    // by row.
    selection.set_handler(this);
}

void builder_table_data_source::apply_changes(const row_change_list& changes, uint64_t builder_count) {
    row_change_hooks hooks;
    // The selection follows its rows before the table hears of them, so the table reads the moved
    // selection when it makes rows.
    hooks.removed = [this](int32_t index, int32_t n, bool animate) {
        selection.rows_removed(index, n);
        if (subscriber)
            subscriber->rows_removed(index, n, animate);
    };
    hooks.inserted = [this](int32_t index, int32_t n, bool animate) {
        selection.rows_inserted(index, n);
        if (subscriber)
            subscriber->rows_inserted(index, n, animate);
    };
    // Runs ahead of the record's own remove and insert notices, so the table has the expand and
    // collapse style when they arrive.
    hooks.slide_down = [this] {
        if (table)
            table->change_style = table_control::expand_collapse;
    };
    apply_row_changes(count, subscriber, changes, builder_count, false, hooks, mismatch_logged);
}

void builder_table_data_source::set_selection(const index_set& s) {
    // Scrolls only when the selection really changed, so rendering again with the same selection
    // leaves the view where the user put it.
    if (selection.set(s, -1) && !s.empty() && subscriber)
        subscriber->show_row(s.ranges().front().begin, true, true);
}

void builder_table_data_source::added_to_selection(int32_t begin, int32_t end) {
    // The range is half open: 3 to 6 tells the table of rows 3, 4 and 5. Without a subscriber the
    // loop does not run.
    for (int32_t row = begin; subscriber && row < end; ++row)
        subscriber->row_selected(row);
}

void builder_table_data_source::removed_from_selection(int32_t begin, int32_t end) {
    for (int32_t row = begin; subscriber && row < end; ++row)
        subscriber->row_deselected(row);
}

void builder_table_data_source::set_subscriber(table_data_source::subscriber* s) {
    subscriber = s;
    // A table attached after the selection was made is brought to the anchor row, if there is one.
    if (s && selection.anchor() >= 0)
        s->show_row(selection.anchor(), true, false);
}

SP<control> builder_table_data_source::create_cell(int32_t row, bool is_new) {
    if (row < 0 || row >= count || !row_function)
        return nullptr;
    return make_row_control(row_function(uint64_t(row), is_new));
}

bool builder_table_data_source::is_selectable(int32_t row) {
    // The range is checked before the page's function is asked, so that function only sees
    // existing rows. Without a function, each row in range is selectable as long as selectable is
    // set.
    if (!selectable || row < 0 || row >= count)
        return false;
    return is_selectable_row ? is_selectable_row(row) : true;
}

void builder_table_data_source::report_selection() {
    if (on_selection_changed)
        on_selection_changed(selection.anchor(), selection.selected());
}

bool builder_table_data_source::row_clicked(int32_t row, const px_mouse_button_event_t& event) {
    // Only a click that changes the selection is reported; clicks on rows that cannot be selected
    // are ignored.
    if (is_selectable(row) && selection.click(row, event) != selection_change::none)
        report_selection();
    return false;
}

// Moves the cursor by delta rows, passing over rows that cannot be selected, then selects the row
// found or extends the selection to it. With no cursor the anchor is -1, so a delta of 1 starts at
// row 0.
void builder_table_data_source::move_selection(int32_t delta, bool extend, bool show) {
    if (delta == 0 || count <= 0)
        return;
    const int32_t cursor = selection.anchor();
    // Added in 64 bits, since a very large delta used to reach an end would overflow 32.
    int64_t target = int64_t(cursor) + delta;
    int32_t step = delta > 0 ? 1 : -1;
    if (target < 0 || target >= count) {
        // Past an end: the end row, or the nearest selectable row back towards where we started.
        target = std::clamp<int64_t>(target, 0, count - 1);
        // With 10 rows, cursor 7 and delta 5, the target 12 is held to 9 and the search runs back
        // through 8 towards 7. With cursor 2 and delta -5 it starts at 0 and runs forward.
        step = target <= cursor ? 1 : -1;
        // Moving up without a cursor lands on row 0, where a backward step would leave the table
        // at once.
        if (cursor < 0)
            step = 1;
    }
    int64_t row = target;
    while (row >= 0 && row < count && !is_selectable(int32_t(row)))
        row += step;
    // No selectable row lies that way, so the selection stays as it is and nothing is reported.
    if (row < 0 || row >= count)
        return;
    // Extending needs an anchor to extend from; without one the row is simply selected.
    if (extend && cursor >= 0)
        selection.extend_to(int32_t(row), false, true);
    else
        selection.select(int32_t(row), false, true);
    if (show && subscriber)
        subscriber->show_row(int32_t(row), true, false);
    report_selection();
}

void builder_table_data_source::select_only(int32_t row) {
    // The index set takes half-open ranges, so one row is written as row to row + 1. Callers check
    // is_selectable first; nothing here does.
    selection.set(index_set({{row, row + 1}}), row);
    if (subscriber)
        subscriber->show_row(row, true, true);
    report_selection();
}

void builder_table_data_source::select_first() {
    // Takes the first selectable row from the top; when there is none the selection is left alone.
    for (int32_t row = 0; row < count; ++row)
        if (is_selectable(row))
            return select_only(row);
}

void builder_table_data_source::select_last() {
    for (int32_t row = count - 1; row >= 0; --row)
        if (is_selectable(row))
            return select_only(row);
}

// --- handler_owning_table_control ---

handler_owning_table_control::handler_owning_table_control(SP<table_data_source> source,
                                                           const char* table_class, std::string row_class)
    : table_control(std::move(source), table_class, std::move(row_class)) {}

handler_owning_table_control::~handler_owning_table_control() {
    // The handler is detached before it is freed, because the base class destructor runs after
    // this one and must not be left with a dangling pointer.
    set_handler(nullptr);
    owned_handler.reset();
}

bool handler_owning_table_control::is_focusable() {
    // A table without rows refuses focus even when the builder asked for it.
    return focusable && data_source().row_count() > 0;
}

void handler_owning_table_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    table_control::create_commands(list);
    list.push_back(
        std::make_unique<context_menu_command>([this](const value& args) { open_context_menu(args); }));
}

void handler_owning_table_control::open_context_menu(const value& args) {
    // The cast relies on the table having been given a builder_table_data_source, as
    // table_builder::make does.
    const int32_t cursor = static_cast<builder_table_data_source&>(data_source()).selection.anchor();
    // The final false lets the menu open below the last row as well, where add_menu_items is told
    // row -1.
    open_row_context_menu(*this, args, cursor, {menus, menu_name, add_menu_items}, false);
}

// --- table_builder ---

void table_builder::copy_into_source(builder_table_data_source& source) const {
    source.on_selection_changed = on_selection_changed;
    source.is_selectable_row = is_selectable_row;
    source.selectable = selectable;
}

void table_builder::copy_into_control(handler_owning_table_control& table) const {
    table.focusable = focusable;
    table.menus = menus;
    table.menu_name = menu_name;
    table.add_menu_items = add_menu_items;
    // owned_handler must already exist, which is why make creates it before calling this function.
    builder_table_handler& h = *table.owned_handler;
    h.on_row_event = on_row_event;
    h.on_hover = on_hover;
    h.on_visible_rows = on_visible_rows;
}

SP<control> table_builder::make() {
    SP<builder_table_data_source> source(new builder_table_data_source(
        int32_t(std::min<uint64_t>(row_count, INT32_MAX)), row_function, selection));
    SP<handler_owning_table_control> table(
        new handler_owning_table_control(source, theme_class, row_class ? row_class : ""));
    // A plain pointer back to the table, used by the slide_down hook to set the change style.
    source->table = table.get();
    update_basic(*table);
    table->owned_handler = std::make_unique<builder_table_handler>();
    table->set_handler(table->owned_handler.get());
    table->fill_viewport_width = true;
    table->row_click_focus = true;
    copy_into_control(*table);
    copy_into_source(*source);
    return table;
}

// Brings a kept table up to date: settings first, then the row changes, then the cells of the rows
// that have slots, and the selection last.
void table_builder::update(control& existing) {
    auto& table = static_cast<handler_owning_table_control&>(existing);
    update_basic(table);
    copy_into_control(table);
    auto& source = static_cast<builder_table_data_source&>(table.data_source());
    // Replayed before the cells are visited, so the slot rows below are numbered as the new row
    // function expects.
    source.apply_changes(changes, row_count);
    copy_into_source(source);
    // Only rows with slots are refreshed, and never past the count: first row 40 with 12 slots and
    // 45 rows gives rows 40 to 44.
    const int32_t end = std::min(source.count, table.first_slot_row() + table.slot_count());
    for (int32_t row = table.first_slot_row(); row < end; ++row) {
        table_row* r = table.row_control(row);
        if (!r)
            continue;
        std::unique_ptr<control_builder> b = row_function(uint64_t(row), false);
        // The present cell is offered for reuse, and the resulting control is set on the row
        // whether it was updated or newly made.
        SP<control> cell = create_or_update_child(b.get(), r->cell());
        r->set_cell(cell.get());
    }
    // The builder's selection is given in the new row numbers, so it is applied after the replay
    // has shifted the old one.
    source.set_selection(selection);
}

bool table_builder::accepts(control* existing) {
    // update casts without checking, so any other kind of control has to be turned down here.
    return dynamic_cast<handler_owning_table_control*>(existing) != nullptr;
}
