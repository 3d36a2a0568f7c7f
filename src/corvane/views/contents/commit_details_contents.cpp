// The selected commit's list beside the diff: its changes or its file tree under one heading, the
// tree part held back by a lazy container while a new commit's data loads, and the mode switch.
#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/tree_entry_path.h"
#include "corvane/views/contents/table_of_contents.h"
#include "corvane/views/contents/table_of_contents_rows.h"
#include "corvane/views/search/filter_bar.h"
#include "ostrel/diff/tree_diff.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/lazy/lazy_pixel_container_builder.h"
#include "ui/builders/tree/tree_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <string>

namespace {

// Turns the selected commit's data into a tree whose row 0 is the heading and whose later rows
// follow the visible rows of the table of contents model. make_commit_details_tree fills one
// commit_rows value and copies it into the closures that answer for labels, depth, parents,
// children and menus, so the value must be complete before the first closure is made. The copies
// hold plain pointers, so the working state, the change list and the tree data must outlive the
// tree. Selections and mode switches alter nothing here; they go out as posted messages.
// render_commit_details_table_of_contents wraps the result and adds the mode buttons.
constexpr int32_t tree_hold_ms = 150;

// What the row functions read; copied into each.
struct commit_rows {
    const browse_working_state* working = nullptr;
    const std::vector<ostrel::diff_summary_entry>* changes = nullptr;
    const tree_data* tree = nullptr;
    bool tree_mode = false;
    file_section section = section_commit_changes;
    // The row showing the selected file (which gets the close button); -1 when none.
    int32_t close_row = -1;
    browse_page_post post;

    const table_of_contents_model& model() const { return working->table_of_contents; }
    // The entry (change record or tree node) of a row below the heading; -1 outside the data.
    int32_t entry_of(int32_t row) const {
        // Tree rows count the heading and model rows do not, hence the minus 1: tree row 3 is
        // model row 2. Callers rule out row 0 themselves before they use the answer.
        const int32_t entry = model().entry_of_row(section, row - 1);
        const size_t size = tree_mode ? tree->nodes.size() : changes->size();
        // Callers index the data with this result directly, so it is checked against the list of
        // the current mode: with 5 changes, entry 4 passes and entry 5 becomes -1.
        return entry >= 0 && static_cast<size_t>(entry) < size ? entry : -1;
    }
    int32_t visible_count() const {
        const visible_rows& rows = tree_mode ? model().tree_rows : model().changes_rows;
        return static_cast<int32_t>(rows.rows.count());
    }
    bool is_folder(int32_t row) const {
        // Only tree mode has folders. A node without descendants counts as a file, so it can get a
        // menu.
        const int32_t entry = row > 0 && tree_mode ? entry_of(row) : -1;
        return entry >= 0 && tree->nodes[static_cast<size_t>(entry)].descendants > 0;
    }
};

// Follows the parent links until a negative one, so a top-level node has depth 0 and c.txt in a/b
// has depth 2. The node passed in must be a valid index.
int32_t node_depth(const tree_data& tree, int32_t node) {
    int32_t depth = 0;
    for (int32_t at = tree.nodes[static_cast<size_t>(node)].parent; at >= 0;
         at = tree.nodes[static_cast<size_t>(at)].parent)
        ++depth;
    return depth;
}

std::unique_ptr<control_builder> commit_row(const commit_rows& rows, int32_t row) {
    if (row == 0)
        return render_table_of_contents_heading(rows.tree_mode ? "Tree" : "Changes",
                                                static_cast<uint64_t>(rows.visible_count()), nullptr);
    const int32_t entry = rows.entry_of(row);
    std::string name;
    fill_variables_function variables;
    if (entry >= 0 && rows.tree_mode) {
        name = rows.tree->nodes[static_cast<size_t>(entry)].name;
        std::string path = tree_entry_path(rows.tree, entry).value_or(std::string());
        variables = [path = std::move(path)](context_variable_map& map) { map["path"] = path; };
    } else if (entry >= 0) {
        // Capturing this reference by value copies the whole record, so the closure below does not
        // lean on the change list when it runs.
        const ostrel::diff_summary_entry& change = (*rows.changes)[static_cast<size_t>(entry)];
        name = display_path(change).to_string();
        variables = [name, change](context_variable_map& map) {
            map["path"] = name;
            map["from_path"] = change.old_path;
            map["to_path"] = change.new_path;
            map["from"] = ostrel::to_hex(change.old_id);
            map["to"] = ostrel::to_hex(change.new_id);
        };
    } else {
        // A row outside the data still yields a builder, with an empty label and no variables,
        // rather than null.
        variables = [](context_variable_map&) {};
    }
    std::unique_ptr<control_builder> label = render_table_of_contents_label(name);
    // The close button goes on before the variables are wrapped around the label, so the button
    // also sits inside their scope.
    if (row == rows.close_row)
        label = wrap_with_close_button(rows.post, std::move(label));
    return std::make_unique<context_variable_builder>(std::move(label), std::move(variables));
}

} // namespace

std::unique_ptr<tree_builder> make_commit_details_tree(const commit_contents_inputs& inputs,
                                                       const table_of_contents_services& services,
                                                       const browse_page_changes& page_changes,
                                                       const browse_page_post& post) {
    commit_rows rows;
    rows.working = inputs.working;
    rows.tree_mode = inputs.tree_mode;
    rows.section = rows.tree_mode ? section_commit_tree : section_commit_changes;
    rows.post = post;
    // Only the data of the current mode is required; the other pointer may be null, as the row
    // functions read just the one the mode picks. The null result tells the caller that there is
    // nothing to show yet.
    if (rows.tree_mode ? !inputs.tree : !inputs.changes)
        return nullptr;
    rows.tree = inputs.tree;
    rows.changes = inputs.changes;

    const table_of_contents_model& model = inputs.working->table_of_contents;
    const file_selection_target selected = inputs.history->details_view;
    index_set selection;
    // A negative index means no single file, so the heading is selected. Ranges leave out their
    // end: 0 to 1 is row 0 alone.
    if (selected.index < 0) {
        selection.add_range(0, 1);
    } else {
        const int32_t row = model.row_of_entry(rows.section, selected.index);
        // Model row 4 is tree row 5, so the range is 5 to 6. An entry with no visible row gives a
        // negative row and leaves the selection empty.
        if (row >= 0)
            selection.add_range(row + 1, row + 2);
    }
    // Only a file selected in the section on show gets the close button. This must be settled
    // before the closures below copy rows.
    if (selected.section == rows.section && selected.index >= 0) {
        const int32_t row = model.row_of_entry(selected.section, selected.index);
        rows.close_row = row >= 0 ? row + 1 : -1;
    }

    row_change_list changes;
    // The section lists stand in a run, so the section's value less one is its offset from
    // contents_section_1. The final 1 moves the steps past the heading row.
    append_row_changes(changes,
                       page_changes.lists[static_cast<size_t>(change_list::contents_section_1) +
                                          static_cast<size_t>(rows.section) - 1],
                       1);

    const bool tree_mode = rows.tree_mode;
    // Files in the changes list stay at depth 0 like the heading. In tree mode a top-level node is
    // at depth 1, and each folder above a node adds one.
    auto depth = [rows](int32_t row) {
        const int32_t entry = row > 0 && rows.tree_mode ? rows.entry_of(row) : -1;
        return entry >= 0 ? 1 + node_depth(*rows.tree, entry) : 0;
    };
    auto parent = [rows](int32_t row) {
        if (row <= 0)
            return -1;
        const int32_t entry = rows.tree_mode ? rows.entry_of(row) : -1;
        if (entry < 0)
            return 0;
        const int32_t up = rows.tree->nodes[static_cast<size_t>(entry)].parent;
        // The parent's entry number is turned back into a row. If the parent has no visible row,
        // the node hangs from the heading instead.
        const int32_t up_row = up >= 0 ? rows.model().row_of_entry(section_commit_tree, up) : -1;
        return up_row >= 0 ? up_row + 1 : 0;
    };
    auto has_children = [rows](int32_t row) { return row == 0 || rows.is_folder(row); };
    // Counts rows at every level below, not just direct children, so the heading answers with all
    // visible rows.
    auto child_rows = [rows](int32_t row) {
        if (row == 0)
            return rows.visible_count();
        if (!rows.is_folder(row))
            return 0;
        const int32_t entry = rows.entry_of(row);
        const auto below = static_cast<int32_t>(rows.tree->nodes[static_cast<size_t>(entry)].descendants);
        // Relies on a folder's descendants following it directly in the node list. A folder at
        // entry 4 with 3 descendants counts the visible entries among 5, 6 and 7, so hidden ones
        // are left out.
        return static_cast<int32_t>(rows.model().tree_rows.rows.count_in(entry + 1, entry + 1 + below));
    };

    auto tree = std::make_unique<tree_builder>(
        static_cast<uint64_t>(1 + rows.visible_count()),
        [rows](uint64_t row, bool) { return commit_row(rows, static_cast<int32_t>(row)); }, std::move(depth),
        std::move(parent), std::move(has_children), std::move(child_rows), std::move(changes));
    tree->initially_expanded = [](int32_t row) { return row == 0; };
    tree->selectable_nodes = tree_mode ? selectable_nodes_mode::leaves : selectable_nodes_mode::all;
    // Folders cannot be selected in tree mode, which leaves a click on one free to open or close
    // it.
    tree->toggle_on_click = tree_mode;
    tree->selection = selection;
    tree->apply_selection = true;
    tree->on_selection_changed = [rows, selection, post](int32_t first, const index_set& now) {
        if (first >= 1) {
            const int32_t entry = rows.model().entry_of_row(rows.section, first - 1);
            // The message carries the entry number, not the row, because row numbers shift when
            // folders open or the filter changes.
            post(browse_messages::set_details_view{{rows.section, entry}});
        } else if (now.differs(selection)) {
            post(browse_messages::set_details_view{file_selection_target::none()});
        }
    };
    tree->menus = services.menus;
    // Copied out so that the menu closure holds the loader's pointer and not a reference to
    // services, which belongs to the caller.
    resource_loader* menus = services.menus;
    tree->add_menu_items = [rows, menus](int32_t row, menu_item_t& menu, memory_arena& arena) {
        if (row <= 0 || rows.entry_of(row) < 0 || rows.is_folder(row))
            return;
        // Tree nodes carry only a path variable, while change rows also carry the old and new ids
        // and paths, and only they get the commit file menu.
        if (rows.tree_mode)
            build_context_menu(menus, arena, {"File.velvane-menu"}, menu);
        else
            build_context_menu(menus, arena, {"File.velvane-menu", "Commit File.velvane-menu"}, menu);
    };
    return tree;
}

std::unique_ptr<control_builder> render_commit_details_table_of_contents(
    const commit_contents_inputs& inputs, const table_of_contents_services& services,
    const browse_page_changes& page_changes, const browse_page_post& post) {
    const table_of_contents_model& model = inputs.working->table_of_contents;
    const bool tree_mode = inputs.tree_mode;
    std::unique_ptr<tree_builder> tree = make_commit_details_tree(inputs, services, page_changes, post);
    // Must be read before the tree is moved into its frame below, since the pointer is null from
    // then on.
    const bool content = tree != nullptr;

    std::unique_ptr<control_builder> filter_bar;
    if (model.filter_visible)
        filter_bar = render_filter_bar(model.filter, services.view, post);
    std::unique_ptr<control_builder> tree_part;
    if (tree) {
        tree_part = frame_table_of_contents_tree(std::move(tree), std::move(filter_bar));
    } else {
        // Without a tree the filter bar, if visible, still gets a place, so it does not depend on
        // the commit's data being there.
        auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
        if (filter_bar)
            column->add(std::move(filter_bar));
        tree_part = std::move(column);
    }
    auto area = std::make_unique<themed_container_builder>(std::move(tree_part));
    area->theme_class = "table_of_contents_tree_container";
    // The key joins commit, base and mode, so a change in any one of them gives a different key.
    auto lazy = std::make_unique<lazy_pixel_container_builder<lazy_table_of_contents_key_t>>(
        content,
        [](const lazy_table_of_contents_key_t&, const lazy_table_of_contents_key_t&) { return false; },
        tree_hold_ms, services.view.timers, std::move(area),
        lazy_table_of_contents_key_t{inputs.commit, inputs.base, tree_mode});

    const bool contents_tab = inputs.contents_tab;
    // On the contents tab, leaving tree mode has a message of its own. Otherwise the button
    // selects the changes section with index -1, which the tree shows as its heading being
    // selected. The Tree button mirrors this.
    auto changes_button =
        std::make_unique<toggle_button_builder>(0, "Changes", [post, contents_tab, tree_mode] {
            if (contents_tab && tree_mode)
                post(browse_messages::exit_tree_mode{});
            else
                post(browse_messages::set_details_view{{section_commit_changes, -1}});
        });
    changes_button->theme_class = "toggle_button left table_of_contents_style_selector";
    changes_button->selected = !tree_mode;
    auto tree_button = std::make_unique<toggle_button_builder>(1, "Tree", [post, contents_tab, tree_mode] {
        if (contents_tab && !tree_mode)
            post(browse_messages::view_tree{});
        else
            post(browse_messages::set_details_view{{section_commit_tree, -1}});
    });
    tree_button->theme_class = "toggle_button right table_of_contents_style_selector";
    tree_button->selected = tree_mode;
    auto switches = std::make_unique<linear_container_builder>(linear_container_control::row);
    switches->theme_class = "table_of_contents_style_container";
    switches->add(std::move(changes_button));
    switches->add(std::move(tree_button));

    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->add_expanding(std::move(lazy));
    column->add_centred(std::move(switches));
    // Index 0 is the lazy container, so it has to stay the first child added.
    column->focus_index = 0;
    return column;
}
