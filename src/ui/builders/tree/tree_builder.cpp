// The tree builder, its node source with the click rules, the node-level handler and the tree that
// owns it.
#include "ui/builders/tree/tree_builder.h"

#include <algorithm>
#include <climits>

#include "core/json/json_value.h"
#include "platform/window/command_string.h"
#include "ui/builders/lists/apply_row_changes.h"
#include "ui/controls/theme/control_settings.h"

namespace {

// Shift, Ctrl, Super and the bit after it: a click with any of them held never toggles.
constexpr uint32_t toggle_blocking_modifiers = 0x360;

} // namespace

// --- builder_tree_data_source ---

SP<control> builder_tree_data_source::create_control(int32_t node, bool is_new) {
    // The negative test also protects the cast below, where -1 would turn into a huge unsigned
    // index.
    if (node < 0 || node >= count || !row_function)
        return nullptr;
    return builder_data_source::make_row_control(row_function(uint64_t(node), is_new));
}

bool builder_tree_data_source::is_selectable(int32_t node) {
    switch (selectable_nodes) {
    case selectable_nodes_mode::all:
        return true;
    case selectable_nodes_mode::leaves:
        return !has_children(node);
    case selectable_nodes_mode::none:
        return false;
    }
    return false;
}

bool builder_tree_data_source::node_clicked(int32_t node, const px_mouse_button_event_t& event) {
    // Clearing comes before the tests below, so it also happens for clicks that do not toggle.
    if (clear_selection_on_click && subscriber)
        subscriber->select_items(index_set());
    if (!toggle_on_click || event.button != px_button_left || (event.modifiers & toggle_blocking_modifiers))
        return false;
    if (event.click_count != 0)
        return false;
    if (!has_children(node) || !subscriber)
        return true;
    // The source expands by row, not by node: while node 0 hides three descendants, node 4 is at
    // row 1.
    const int32_t row = subscriber->row_of_item(node);
    const bool expanded = subscriber->is_expanded(row);
    if (event.modifiers & px_mod_alt) {
        if (expanded)
            subscriber->collapse_recursive(row);
        else
            subscriber->expand_recursive(row);
    } else if (expanded) {
        subscriber->collapse(row, true);
    } else {
        subscriber->expand(row, true);
    }
    return true;
}

void builder_tree_data_source::expanded_changed(int32_t node, bool expanded) {
    if (on_expanded)
        on_expanded(node, expanded);
}

// --- builder_tree_handler ---

void builder_tree_handler::selection_changed() {
    if (!on_selection_changed)
        return;
    const expandable_tree_data_source& source = tree_.tree_source();
    index_set nodes;
    // The last selected row is converted and one added, because converting the exclusive end would
    // run over that row's hidden descendants: selecting row 0 with three hidden descendants gives
    // node 0 alone, while item_of_row(1) is 4.
    for (const index_set::range& r : source.selection().selected().ranges())
        nodes.add_range(source.item_of_row(r.begin), source.item_of_row(r.end - 1) + 1);
    on_selection_changed(source.item_of_row(source.selection().anchor()), nodes);
}

bool builder_tree_handler::row_mouse_event(int32_t node, const px_mouse_button_event_t& event) {
    // With a menu set up, such a right click opens it and on_row_event is not called; without one,
    // the click reaches on_row_event like other events.
    if ((menu.menu_name || menu.add_menu_items) && event.button == px_button_right &&
        event.click_count == 0) {
        value at = value::make_object();
        set_event_position_args(at, event.position.x, event.position.y);
        value args = value::make_object();
        args.members()["event"] = std::move(at);
        tree_.open_context_menu(args);
    } else if (on_row_event) {
        on_row_event(node, event);
    }
    return true;
}

void builder_tree_handler::visible_rows_changed(int32_t first_visible_row, int32_t last_slot) {
    if (on_visible_rows)
        on_visible_rows(tree_.tree_source().item_of_row(first_visible_row), last_slot);
}

void builder_tree_handler::row_hovered(int32_t row) {
    // Any negative row is reported as -1, since item_of_row would return it as it came.
    if (on_hover)
        on_hover(row < 0 ? -1 : tree_.tree_source().item_of_row(row));
}

// --- handler_owning_tree_control ---

handler_owning_tree_control::handler_owning_tree_control(SP<builder_tree_data_source> source,
                                                         const char* table_class, std::string row_class)
    : flat_tree_control(std::move(source), table_class, std::move(row_class)) {}

handler_owning_tree_control::~handler_owning_tree_control() {
    // The base destructor runs after this body, so it must no longer hold the handler's address
    // once the handler is freed.
    set_handler(nullptr);
    owned_handler.reset();
}

bool handler_owning_tree_control::is_focusable() {
    return focusable && tree_source().visible_count() > 0;
}

void handler_owning_tree_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    flat_tree_control::create_commands(list);
    list.push_back(
        std::make_unique<context_menu_command>([this](const value& args) { open_context_menu(args); }));
}

void handler_owning_tree_control::open_context_menu(const value& args) {
    const row_menu_settings& menu = owned_handler->menu;
    // The wrapper goes on a copy: putting it into the stored settings would convert row to node
    // once more at each opening. The captured reference stays good because copy_into_control
    // assigns into the same handler object.
    row_menu_settings settings = menu;
    // The page's items are added for the node under the menu, not the row.
    if (menu.add_menu_items)
        settings.add_menu_items = [this, &menu](int32_t row, menu_item_t& m, memory_arena& arena) {
            menu.add_menu_items(tree_source().item_of_row(row), m, arena);
        };
    // The menu is opened for the selection's anchor row; a right click passes only its position.
    open_row_context_menu(*this, args, tree_source().selection().anchor(), settings, true);
}

// --- tree_builder ---

void tree_builder::copy_into_source(builder_tree_data_source& source) const {
    // The count is not copied, since update still needs the old one when apply_row_changes replays
    // the changes. Replacing the callbacks on each update keeps the source from calling those of
    // an earlier builder.
    source.row_function = row_function;
    source.depth_of = depth_of;
    source.parent_of = parent_of;
    source.has_children_of = has_children;
    source.descendant_count_of = descendant_count;
    source.on_expanded = on_expanded;
    source.selectable_nodes = selectable_nodes;
    source.clear_selection_on_click = clear_selection_on_click;
    source.toggle_on_click = toggle_on_click;
}

void tree_builder::copy_into_control(handler_owning_tree_control& tree) const {
    tree.focusable = focusable;
    // owned_handler must exist by now, so make creates it before calling this.
    builder_tree_handler& h = *tree.owned_handler;
    h.on_row_event = on_row_event;
    h.on_hover = on_hover;
    h.on_selection_changed = on_selection_changed;
    h.on_visible_rows = on_visible_rows;
    h.menu = {menus, menu_name, add_menu_items};
}

void tree_builder::expand_initial(handler_owning_tree_control& tree, const index_set& nodes) const {
    expandable_tree_data_source& source = tree.tree_source();
    // Nodes are visited in pre-order, parents before descendants, so a node opened here has made
    // its children visible by the time they are reached. If nodes 0 and 1 are both to open and 1
    // is a child of 0, then 0 opens at row 0 and 1 is found at row 1; were 0 left closed, 1 would
    // only be marked.
    for (const index_set::range& r : nodes.ranges())
        for (int32_t node = r.begin; node < r.end; ++node) {
            if (!initially_expanded(node))
                continue;
            const int32_t row = source.row_of_item(node);
            if (row >= 0)
                tree.expand_if_collapsed(row, ui_control_settings.tree_animation_enabled);
            else
                source.mark_expanded(node);
        }
}

SP<control> tree_builder::make() {
    SP<builder_tree_data_source> source(new builder_tree_data_source);
    // Items are int32_t indexes, so a larger count is capped before the cast: 3000000000 becomes
    // 2147483647.
    source->count = int32_t(std::min<uint64_t>(row_count, INT32_MAX));
    // Comes before the control is built, because its constructor realises rows, which read depths,
    // children and content through these callbacks.
    copy_into_source(*source);
    SP<handler_owning_tree_control> tree(
        new handler_owning_tree_control(source, theme_class, row_class ? row_class : ""));
    update_basic(*tree);
    tree->owned_handler = std::make_unique<builder_tree_handler>(*tree);
    tree->set_handler(tree->owned_handler.get());
    tree->fill_viewport_width = true;
    tree->row_click_focus = true;
    copy_into_control(*tree);
    if (initially_expanded)
        expand_initial(*tree, index_set({{0, source->count}}));
    // Runs after the initial expansion and may open further nodes, since select_items reveals what
    // it selects.
    tree->tree_source().select_items(selection);
    return tree;
}

void tree_builder::update(control& existing) {
    auto& tree = static_cast<handler_owning_tree_control&>(existing);
    update_basic(tree);
    copy_into_control(tree);
    auto& source = static_cast<builder_tree_data_source&>(tree.tree_source().tree());
    copy_into_source(source);
    index_set inserted;
    if (!changes.empty()) {
        expandable_tree_data_source& rows = tree.tree_source();
        rows.begin_update();
        row_change_hooks hooks;
        hooks.removed = [&rows](int32_t index, int32_t n, bool animate) {
            rows.items_removed(index, n, animate);
        };
        hooks.inserted = [&rows](int32_t index, int32_t n, bool animate) {
            rows.items_inserted(index, n, animate);
        };
        hooks.slide_down = [&tree] { tree.change_style = table_control::expand_collapse; };
        // The replay's brackets go nowhere: the tree source opens its own.
        table_data_source::ignoring_subscriber sink;
        bool logged = false;
        apply_row_changes(source.count, &sink, changes, row_count, false, hooks, logged);
        // Copied before end_update, since pending() describes the open bracket.
        inserted = rows.pending();
        rows.end_update();
    }
    // Only newly inserted nodes are offered for expansion, so nodes the user has collapsed stay
    // collapsed; without changes the set is empty.
    if (initially_expanded)
        expand_initial(tree, inserted);
    // The slots can reach past the last row: with 12 visible rows, first slot row 5 and 20 slots,
    // end is 12 rather than 25.
    const int32_t end =
        std::min(tree.tree_source().visible_count(), tree.first_slot_row() + tree.slot_count());
    for (int32_t row = tree.first_slot_row(); row < end; ++row) {
        table_row* r = tree.row_control(row);
        if (!r)
            continue;
        std::unique_ptr<control_builder> b =
            row_function(uint64_t(tree.tree_source().item_of_row(row)), false);
        SP<control> cell = create_or_update_child(b.get(), r->cell());
        r->set_cell(cell.get());
    }
    // The order of the tests matters: select_items runs even for an empty selection, which clears
    // the current one, while the scroll needs a changed selection with a first range to read.
    if (apply_selection && tree.tree_source().select_items(selection) && !selection.empty())
        tree.tree_source().scroll_to_item(selection.ranges().front().begin, false, true);
}

// Null is refused too, as dynamic_cast of a null pointer gives null.
bool tree_builder::accepts(control* existing) {
    // Only a tree made by this builder carries the handler and node source update relies on.
    return dynamic_cast<handler_owning_tree_control*>(existing) != nullptr;
}
