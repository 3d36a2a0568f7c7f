// The working directory's list beside the diff: unmerged, modified, untracked and staged files,
// each group under its heading, the untracked heading marking files changed within the last day.
#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/views/contents/table_of_contents.h"
#include "corvane/views/contents/table_of_contents_rows.h"
#include "corvane/views/search/filter_bar.h"
#include "ostrel/status/working_changes.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/tree/tree_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <array>
#include <string>

namespace {

// Lays four file groups out as one run of rows, each a heading followed by its visible files, and
// builds a tree over them. lay_out_groups fixes the row numbers first; make_commit_dialog_tree
// then adds the time, the selection and the count of recent files. From there each closure takes
// its own copy of dialog_rows and uses group_of to turn a row into a group and a position. The
// copies point at the working state, which must outlive the tree. Selections leave as posted
// messages, and the render function only adds the filter bar and the frame.
constexpr int64_t recent_nanoseconds = 86400000000000;

// Changed within the last day; a time in the future counts too.
bool recently_modified(int64_t now, int64_t mtime) {
    // A time of zero or less marks nothing as recent. The limit itself is excluded, so a file
    // changed exactly 24 hours ago is no longer recent, while a future time gives a negative
    // difference and passes.
    return now > 0 && now - mtime < recent_nanoseconds;
}

// One heading and its files.
struct dialog_group {
    // The groups are told apart by section; heading_row, first_row and count are filled in by
    // lay_out_groups and stay at their defaults for a group that is not shown.
    file_section section = section_none;
    const char* name = "";
    // -1 when the group shows no heading (and so no rows).
    int32_t heading_row = -1;
    int32_t first_row = 0;
    // Visible files only, so the number in the heading follows the filter.
    int32_t count = 0;
    std::array<const char*, 2> menus{};
    const char* heading_menu = "";
};

struct dialog_rows {
    const browse_working_state* working = nullptr;
    std::array<dialog_group, 4> groups;
    int32_t row_count = 0;
    // Counted over all untracked files, whether or not their rows are visible, so it can exceed
    // the number in the heading.
    uint64_t recent_untracked = 0;
    int64_t now = 0;
    file_selection_target selected;
    browse_page_post post;

    const table_of_contents_model& model() const { return working->table_of_contents; }
    // The group a row belongs to, and its position within the group's files (-1: the heading).
    const dialog_group* group_of(int32_t row, int32_t& position) const {
        // Shown groups never overlap, so the first match is the only one. With a heading at row 3
        // and files in rows 4 to 6, row 3 gives -1 and row 5 gives 1. A row outside all groups
        // returns null and leaves position as the caller set it.
        for (const dialog_group& group : groups) {
            if (group.heading_row < 0)
                continue;
            if (row == group.heading_row) {
                position = -1;
                return &group;
            }
            if (row >= group.first_row && row < group.first_row + group.count) {
                position = row - group.first_row;
                return &group;
            }
        }
        return nullptr;
    }
    // The result can be null, and callers test it before use.
    const file_tree_entry* entry_at(const dialog_group& group, int32_t position) const {
        return model().entry_at_row(group.section, position);
    }
    // The dialog's groups are the working directory's four lists.
    const std::vector<file_tree_entry>& entries_of(file_section section) const {
        // Naming every section instead of using a default lets the compiler warn when a new one is
        // added. Sections that no group here uses end up at the staged list along with staged
        // itself.
        switch (section) {
        case section_unmerged:
            return model().unmerged_entries;
        case section_modified:
            return model().modified_entries;
        case section_untracked:
            return model().untracked_entries;
        case section_staged:
        case section_none:
        case section_commit_changes:
        case section_commit_tree:
            break;
        }
        return model().staged_entries;
    }
};

// Any section other than the first three counts as staged, so it should be called only with the
// sections of the four groups.
int32_t visible_count(const table_of_contents_model& model, file_section section) {
    const visible_rows* rows = section == section_unmerged    ? &model.unmerged_rows
                               : section == section_modified  ? &model.modified_rows
                               : section == section_untracked ? &model.untracked_rows
                                                              : &model.staged_rows;
    return static_cast<int32_t>(rows->rows.count());
}

std::unique_ptr<control_builder> recent_icon(std::string tool_tip) {
    auto icon = std::make_unique<icon_builder>("icon_recent table_of_contents_icon", std::move(tool_tip));
    auto holder = std::make_unique<min_size_themed_container_builder>(std::move(icon));
    holder->theme_class = "table_of_contents_file_icon";
    return holder;
}

std::unique_ptr<control_builder> dialog_row(const dialog_rows& rows, int32_t row) {
    int32_t position = -1;
    const dialog_group* group = rows.group_of(row, position);
    // A row that belongs to no group becomes an empty line, so the tree still receives a builder.
    if (!group)
        return std::make_unique<linear_container_builder>(linear_container_control::row);
    if (position < 0) {
        std::unique_ptr<control_builder> icon;
        // The untracked group starts collapsed, so this icon is what tells the user that recent
        // files are inside.
        if (group->section == section_untracked && rows.recent_untracked > 0)
            icon = recent_icon(std::to_string(rows.recent_untracked) + " recently modified");
        return render_table_of_contents_heading(group->name, static_cast<uint64_t>(group->count),
                                                std::move(icon));
    }
    const file_tree_entry* entry = rows.entry_at(*group, position);
    const std::string path = entry ? entry->path : std::string();
    auto line = std::make_unique<linear_container_builder>(linear_container_control::row);
    line->add_expanding(render_table_of_contents_label(entry ? entry->name().to_string() : std::string()));
    // The entry's item is its index in the untracked files. It is checked at both ends before the
    // lookup, and an entry without a valid item just gets no icon.
    if (entry && group->section == section_untracked && entry->item >= 0 &&
        static_cast<size_t>(entry->item) < rows.working->untracked_files.size() &&
        recently_modified(rows.now, rows.working->untracked_files[static_cast<size_t>(entry->item)].mtime)) {
        auto wrapper = std::make_unique<themed_container_builder>(recent_icon("Recently modified"));
        wrapper->theme_class = "table_of_contents_icon_wrapper";
        line->add_centred(std::move(wrapper));
    }
    std::unique_ptr<control_builder> shown = std::move(line);
    // The selection holds an entry number and position is a visible row, so the entry is converted
    // before the two are compared. The section must match too, as entry numbers start afresh in
    // each list.
    if (rows.selected.section == group->section && rows.selected.index >= 0 &&
        rows.model().row_of_entry(group->section, rows.selected.index) == position)
        shown = wrap_with_close_button(rows.post, std::move(shown));
    return std::make_unique<context_variable_builder>(
        std::move(shown), [path](context_variable_map& map) { map["path"] = path; });
}

dialog_rows lay_out_groups(const browse_working_state& working) {
    dialog_rows rows;
    rows.working = &working;
    const table_of_contents_model& model = working.table_of_contents;
    const bool has_unmerged = !working.unmerged_files.empty();
    const bool has_untracked = !working.untracked_files.empty();
    // The order here is the order on screen. The shown flags below and the names unpacked in
    // make_commit_dialog_tree go by the same order, so all three must change together.
    rows.groups = {{
        {section_unmerged,
         "Unmerged Files",
         -1,
         0,
         0,
         {"Unmerged File.velvane-menu", "File.velvane-menu"},
         "Unmerged File Section.velvane-menu"},
        {section_modified,
         "Modified Files",
         -1,
         0,
         0,
         {"Modified File.velvane-menu", "File.velvane-menu"},
         "Modified File Section.velvane-menu"},
        {section_untracked,
         "Untracked Files",
         -1,
         0,
         0,
         {"Untracked File.velvane-menu", "File.velvane-menu"},
         "Untracked File Section.velvane-menu"},
        {section_staged,
         "Staged Files",
         -1,
         0,
         0,
         {"Index File.velvane-menu", "File.velvane-menu"},
         "Index File Section.velvane-menu"},
    }};
    // Modified and staged keep their headings even when empty. The other two depend on the files
    // themselves, not on visible rows, so a filter that hides every untracked file still leaves
    // that heading in place.
    const std::array<bool, 4> shown{has_unmerged, true, has_untracked, true};
    int32_t next = 0;
    // With 2 unmerged, 3 modified, no untracked and 1 staged file visible, the headings land on
    // rows 0, 3 and 7, the untracked heading stays at -1, and row_count ends at 9.
    for (size_t i = 0; i < rows.groups.size(); ++i) {
        dialog_group& group = rows.groups[i];
        if (!shown[i])
            continue;
        group.count = visible_count(model, group.section);
        group.heading_row = next;
        group.first_row = next + 1;
        next = group.first_row + group.count;
    }
    rows.row_count = next;
    return rows;
}

} // namespace

std::unique_ptr<tree_builder> make_commit_dialog_tree(const browse_working_state& working,
                                                      file_selection_target selected,
                                                      const table_of_contents_services& services,
                                                      const browse_page_changes& page_changes,
                                                      const browse_page_post& post, int64_t now) {
    // Everything in rows has to be set before the closures further down are made, because a later
    // change would not reach their copies.
    dialog_rows rows = lay_out_groups(working);
    rows.now = now;
    rows.selected = selected;
    rows.post = post;
    for (const ostrel::working_diff_entry& file : working.untracked_files)
        if (recently_modified(now, file.mtime))
            ++rows.recent_untracked;

    // Each group's steps after the rows in front of it; a heading's own step (it comes or goes with
    // its list) lands where the heading stands.
    const auto& [unmerged, modified, untracked, staged] = rows.groups;
    row_change_list changes;
    // The heading's step goes in ahead of the file steps, whose offset already reflects it: files
    // count from row 1 when the heading is there and from row 0 once it has gone.
    append_row_changes(changes, page_changes.list(change_list::unmerged_emptiness), 0);
    append_row_changes(changes, page_changes.lists[static_cast<size_t>(change_list::contents_section_1)],
                       unmerged.heading_row >= 0 ? 1 : 0);
    append_row_changes(changes, page_changes.lists[static_cast<size_t>(change_list::contents_section_1) + 1],
                       modified.first_row);
    // The row just past the modified files, where the untracked heading stands or would stand.
    // With modified files in rows 4 to 6 this is 7. It is needed because a hidden untracked group
    // has no rows of its own to count from.
    const int32_t untracked_at = modified.first_row + modified.count;
    append_row_changes(changes, page_changes.list(change_list::untracked_emptiness), untracked_at);
    // If the group has just emptied, its heading is gone and its first_row is only a default, so
    // the file steps are placed at untracked_at instead.
    append_row_changes(changes, page_changes.lists[static_cast<size_t>(change_list::contents_section_1) + 2],
                       untracked.heading_row >= 0 ? untracked.first_row : untracked_at);
    append_row_changes(changes, page_changes.lists[static_cast<size_t>(change_list::contents_section_1) + 3],
                       staged.first_row);

    index_set selection;
    if (!(rows.selected == file_selection_target::none())) {
        for (const dialog_group& group : rows.groups) {
            if (group.section != rows.selected.section || group.heading_row < 0)
                continue;
            // An index below zero selects the group's heading.
            if (rows.selected.index < 0) {
                selection.add_range(group.heading_row, group.heading_row + 1);
            } else {
                const int32_t row =
                    working.table_of_contents.row_of_entry(group.section, rows.selected.index);
                // A selected file without a visible row leaves the selection empty. Otherwise
                // model row 2 in a group whose files start at row 4 selects tree row 6.
                if (row >= 0)
                    selection.add_range(group.first_row + row, group.first_row + row + 1);
            }
        }
    }

    // Headings and top-level entries are both at depth 0; only entries above a file in its own
    // list add to it. The bounds check ends the walk at a parent number outside the list.
    auto depth = [rows](int32_t row) {
        int32_t position = -1;
        const dialog_group* group = rows.group_of(row, position);
        const file_tree_entry* entry = group && position >= 0 ? rows.entry_at(*group, position) : nullptr;
        if (!entry)
            return 0;
        const std::vector<file_tree_entry>& entries = rows.entries_of(group->section);
        int32_t ancestors = 0;
        for (int32_t at = entry->parent; at >= 0 && static_cast<size_t>(at) < entries.size();
             at = entries[static_cast<size_t>(at)].parent)
            ++ancestors;
        return ancestors;
    };
    auto parent = [rows](int32_t row) {
        int32_t position = -1;
        const dialog_group* group = rows.group_of(row, position);
        return group && position >= 0 ? group->heading_row : -1;
    };
    auto has_children = [rows](int32_t row) {
        int32_t position = -1;
        const dialog_group* group = rows.group_of(row, position);
        if (!group)
            return false;
        // A heading counts as having children even when its group is empty.
        if (position < 0)
            return true;
        const file_tree_entry* entry = rows.entry_at(*group, position);
        return entry && entry->descendant_count > 0;
    };
    auto child_rows = [rows](int32_t row) {
        int32_t position = -1;
        const dialog_group* group = rows.group_of(row, position);
        if (!group)
            return 0;
        if (position < 0)
            return group->count;
        const file_tree_entry* entry = rows.entry_at(*group, position);
        return entry ? entry->descendant_count : 0;
    };

    // A plain copy, because before C++20 a lambda cannot capture a name from a structured binding.
    const int32_t untracked_heading = untracked.heading_row;
    auto tree = std::make_unique<tree_builder>(
        static_cast<uint64_t>(rows.row_count),
        [rows](uint64_t row, bool) { return dialog_row(rows, static_cast<int32_t>(row)); }, std::move(depth),
        std::move(parent), std::move(has_children), std::move(child_rows), std::move(changes));
    // Only the untracked group starts closed. When it is not shown its heading is -1, which
    // matches no row, so every row starts open.
    tree->initially_expanded = [untracked_heading](int32_t row) { return row != untracked_heading; };
    tree->selectable_nodes = selectable_nodes_mode::all;
    tree->toggle_on_click = false;
    tree->selection = selection;
    tree->apply_selection = true;
    tree->on_selection_changed = [rows, post](int32_t first, const index_set&) {
        int32_t position = -1;
        const dialog_group* group = first >= 0 ? rows.group_of(first, position) : nullptr;
        // An empty selection, or a row in no group, clears the details view.
        if (!group) {
            post(browse_messages::set_details_view{file_selection_target::none()});
            return;
        }
        if (position < 0) {
            post(browse_messages::set_details_view{{group->section, -1}});
            return;
        }
        const file_tree_entry* entry = rows.entry_at(*group, position);
        // An entry with descendants is a folder and has no diff to show, so selecting it posts
        // nothing and the details view stays as it was.
        if (entry && entry->descendant_count > 0)
            return;
        // Converts the position among visible rows back to an entry number, the form in which the
        // selection is stored and compared.
        post(browse_messages::set_details_view{
            {group->section, rows.model().entry_of_row(group->section, position)}});
    };
    tree->menus = services.menus;
    // The closure keeps this pointer by value, so it does not refer to services after the function
    // returns.
    resource_loader* menus = services.menus;
    tree->add_menu_items = [rows, menus](int32_t row, menu_item_t& menu, memory_arena& arena) {
        int32_t position = -1;
        const dialog_group* group = row >= 0 ? rows.group_of(row, position) : nullptr;
        if (!group)
            return;
        if (position < 0) {
            // A heading offers its section menu only while the group has visible files.
            if (group->count > 0)
                build_context_menu(menus, arena, {group->heading_menu}, menu);
            return;
        }
        const file_tree_entry* entry = rows.entry_at(*group, position);
        // Folders and rows without an entry get no menu, because both menus below act on a single
        // file.
        if (!entry || entry->descendant_count > 0)
            return;
        build_context_menu(menus, arena, {group->menus[0], group->menus[1]}, menu);
    };
    return tree;
}

std::unique_ptr<control_builder>
render_commit_dialog_table_of_contents(const browse_working_state& working, file_selection_target selected,
                                       const table_of_contents_services& services,
                                       const browse_page_changes& page_changes, const browse_page_post& post,
                                       int64_t now) {
    // Stays null while the filter is hidden, and the frame is then given no bar.
    std::unique_ptr<control_builder> filter_bar;
    if (working.table_of_contents.filter_visible)
        filter_bar = render_filter_bar(working.table_of_contents.filter, services.view, post);
    return frame_table_of_contents_tree(
        make_commit_dialog_tree(working, selected, services, page_changes, post, now), std::move(filter_bar));
}
