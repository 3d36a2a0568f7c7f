// The declarative tree: a pre-order node list given by a count and per-node functions, the changes
// since the previous render and the selection to show, turned into a flat tree control whose rows,
// expansion, selection and context menu follow the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/containers/index_set.h"
#include "ui/builders/lists/row_changes.h"
#include "ui/builders/lists/row_context_menu.h"
#include "ui/builders/lists/table_builder.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/builders/tree/flat_tree_control.h"

using tree_node_function = std::function<int32_t(int32_t node)>;
using tree_node_predicate = std::function<bool(int32_t node)>;

// Which nodes a click may select.
enum class selectable_nodes_mode : int32_t {
    none = 0,
    leaves = 1,
    all = 2,
};

// The model behind a tree builder's control: the page's functions over its node list.
class builder_tree_data_source : public flat_tree_data_source {
public:
    int32_t count = 0;
    table_row_function row_function;
    tree_node_function depth_of;
    tree_node_function parent_of;
    tree_node_predicate has_children_of;
    tree_node_function descendant_count_of;
    std::function<void(int32_t node, bool expanded)> on_expanded;
    selectable_nodes_mode selectable_nodes = selectable_nodes_mode::all;
    bool clear_selection_on_click = false;
    bool toggle_on_click = false;
    expandable_tree_data_source* subscriber = nullptr;

    void set_subscriber(expandable_tree_data_source* s) override { subscriber = s; }
    SP<control> create_control(int32_t node, bool is_new) override;
    int32_t row_count() override { return count; }
    bool is_selectable(int32_t node) override;
    // Clears the selection when asked; toggles a parent node on the release of a plain left click.
    bool node_clicked(int32_t node, const px_mouse_button_event_t& event) override;
    int32_t depth(int32_t node) override { return depth_of(node); }
    int32_t descendant_count(int32_t node) override { return descendant_count_of(node); }
    int32_t parent(int32_t node) override { return parent_of(node); }
    bool has_children(int32_t node) override { return has_children_of(node); }
    void expanded_changed(int32_t node, bool expanded) override;

protected:
    ~builder_tree_data_source() override = default;
};

class handler_owning_tree_control;

// The tree's owner callbacks, in node terms.
class builder_tree_handler : public table_control_handler {
public:
    explicit builder_tree_handler(handler_owning_tree_control& tree) : tree_(tree) {}

    std::function<bool(int32_t, const px_mouse_button_event_t&)> on_row_event;
    std::function<void(int32_t)> on_hover;
    // The cursor node and the selection as node ranges.
    std::function<void(int32_t, const index_set&)> on_selection_changed;
    std::function<void(int32_t, int32_t)> on_visible_rows;
    row_menu_settings menu;

    void selection_changed() override;
    // A right release opens the menu when there is one; answers true so no row drag starts.
    bool row_mouse_event(int32_t node, const px_mouse_button_event_t& event) override;
    void visible_rows_changed(int32_t first_visible_row, int32_t last_slot) override;
    void row_hovered(int32_t row) override;

private:
    handler_owning_tree_control& tree_;
};

// A flat tree that owns its handler and has the "context_menu" command.
class handler_owning_tree_control : public flat_tree_control {
public:
    handler_owning_tree_control(SP<builder_tree_data_source> source, const char* table_class,
                                std::string row_class);

    std::unique_ptr<builder_tree_handler> owned_handler;
    bool focusable = true;

    // "event" with a pointer position opens the menu there; without it, below the cursor row.
    void open_context_menu(const value& args);

    bool is_focusable() override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~handler_owning_tree_control() override;
};

class tree_builder : public basic_control_builder {
public:
    tree_builder(uint64_t row_count, table_row_function row_function, tree_node_function depth_of,
                 tree_node_function parent_of, tree_node_predicate has_children,
                 tree_node_function descendant_count, row_change_list changes = {})
        : row_count(row_count), row_function(std::move(row_function)), depth_of(std::move(depth_of)),
          parent_of(std::move(parent_of)), has_children(std::move(has_children)),
          descendant_count(std::move(descendant_count)), changes(std::move(changes)) {}

    std::function<bool(int32_t, const px_mouse_button_event_t&)> on_row_event;
    std::function<void(int32_t)> on_hover;
    std::function<void(int32_t, const index_set&)> on_selection_changed;
    std::function<void(int32_t, int32_t)> on_visible_rows;
    uint64_t row_count;
    table_row_function row_function;
    tree_node_function depth_of;
    tree_node_function parent_of;
    tree_node_predicate has_children;
    tree_node_function descendant_count;
    // Empty: every node starts collapsed.
    tree_node_predicate initially_expanded;
    row_change_list changes;
    selectable_nodes_mode selectable_nodes = selectable_nodes_mode::all;
    bool clear_selection_on_click = false;
    bool toggle_on_click = false;
    // Imposes selection on every update, not only when the tree is made.
    bool apply_selection = false;
    // Node indexes.
    index_set selection;
    const char* row_class = nullptr;
    resource_loader* menus = nullptr;
    const char* menu_name = nullptr;
    add_menu_items_callback add_menu_items;
    bool focusable = true;
    std::function<void(int32_t node, bool expanded)> on_expanded;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;

private:
    void copy_into_source(builder_tree_data_source& source) const;
    void copy_into_control(handler_owning_tree_control& tree) const;
    // Expands (or marks) the nodes of the ranges for which initially_expanded answers true.
    void expand_initial(handler_owning_tree_control& tree, const index_set& nodes) const;
};
