// The list builder and its data source.
#include "ui/builders/lists/list_builder.h"

#include <algorithm>
#include <climits>

#include "ui/builders/lists/apply_row_changes.h"
#include "ui/widgets/list/list_control.h"

// Turns a row count, a row function and change records into a list control and keeps it current.
// make pairs a new source with a new list; update hands the source the new row function, replays
// the changes through the hooks set here, then refreshes the rows that already have content. Other
// rows get their control from create_cell, which calls the source's row function.
void builder_list_data_source::apply_changes(const row_change_list& changes, uint64_t builder_count) {
    row_change_hooks hooks;
    hooks.removed = [this](int32_t index, int32_t n, bool animate) {
        if (subscriber)
            subscriber->rows_removed(index, n, animate);
    };
    hooks.inserted = [this](int32_t index, int32_t n, bool animate) {
        if (subscriber)
            subscriber->rows_inserted(index, n, animate);
    };
    apply_row_changes(count, subscriber, changes, builder_count, append_only, hooks, mismatch_logged);
}

SP<control> builder_list_data_source::create_cell(int32_t row, bool) {
    if (row < 0 || row >= count || !row_function)
        return nullptr;
    return make_row_control(row_function(uint64_t(row)));
}

namespace {

// The list's first row takes the focus link when it is in the list.
void focus_first_item(list_control& list) {
    if (list.items().empty() || !list.items().front())
        return;
    list_item_control* first = list.items().front().get();
    // An item can exist without being a child of the list; only a child may take the link.
    if (first->parent() == &list)
        list.set_focused_child(first);
}

} // namespace

SP<control> list_builder::make() {
    // The source counts in 32 bits, so 3,000,000,000 rows are held to 2,147,483,647.
    SP<builder_list_data_source> source(new builder_list_data_source(
        int32_t(std::min<uint64_t>(row_count, INT32_MAX)), row_function, append_only));
    SP<list_control> list(new list_control(source));
    list->enter_callback = on_enter;
    list->exit_callback = on_exit;
    list->visible_rows_callback = on_visible_rows;
    focus_first_item(*list);
    return list;
}

void list_builder::update(control& existing) {
    auto& list = static_cast<list_control&>(existing);
    list.enter_callback = on_enter;
    list.exit_callback = on_exit;
    list.visible_rows_callback = on_visible_rows;
    auto* source = static_cast<builder_list_data_source*>(list.data_source());
    // Read before apply_changes overwrites the source's count.
    const bool was_empty = source->count == 0 && row_count > 0;

    list.begin_changes();
    // Replaced before the replay, so a row made in answer to an insert notice is described by the
    // new function.
    source->row_function = row_function;
    source->apply_changes(changes, row_count);
    const auto& items = list.items();
    for (size_t row = 0; row < items.size(); ++row) {
        list_item_control* item = items[row].get();
        if (!item || !item->content())
            continue;
        std::unique_ptr<control_builder> b = row_function(uint64_t(row));
        if (!b)
            continue;
        control* content = item->content();
        // Keeps the old content alive through remove_child, and later holds whichever control the
        // height check measures.
        SP<control> kept(content);
        if (b->can_update(content)) {
            b->update(*content);
        } else {
            const rect old = content->bounds();
            item->remove_child(content);
            kept = b->create();
            if (!kept)
                continue;
            kept->set_bounds(old);
            item->add_child(kept.get());
            item->set_focused_child(kept.get());
        }
        // A row 20 high whose content now prefers 32 changes where later rows start, so the whole
        // list is laid out again.
        if (kept->measure({0, 0}).preferred.y != kept->height())
            list.needs_full_layout = true;
    }
    list.end_changes();

    if (was_empty)
        focus_first_item(list);
}

bool list_builder::accepts(control* existing) {
    return dynamic_cast<list_control*>(existing) != nullptr;
}
