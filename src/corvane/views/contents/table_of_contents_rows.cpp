// The shared pieces of the tables of contents: headings, labels, menus, row steps and the frame.
#include "corvane/views/contents/table_of_contents_rows.h"

#include "platform/menu/menu_item.h"
#include "platform/menu/menu_parse.h"
#include "render/text/invisible_characters.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/tree/tree_builder.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/resources/values/load_value_operation.h"

#include <cstdio>

namespace {

constexpr size_t heading_text_limit = 63;

std::unique_ptr<themed_container_builder> themed(const char* theme_class,
                                                 std::unique_ptr<control_builder> child) {
    auto container = std::make_unique<themed_container_builder>(std::move(child));
    container->theme_class = theme_class;
    return container;
}

} // namespace

std::unique_ptr<control_builder> render_table_of_contents_heading(const std::string& text, uint64_t count,
                                                                  std::unique_ptr<control_builder> icon) {
    std::string shown = text + " (" + std::to_string(count) + ")";
    // The count is appended before the cut, so the limit covers the whole string: a 60-byte text
    // with count 12 makes 65 bytes and is cut back to 63.
    if (shown.size() > heading_text_limit)
        shown.resize(heading_text_limit);
    auto label = std::make_unique<header_label_builder>(std::move(shown));
    label->theme_class = "table_of_contents_heading";
    // From here on icon is non-null, so the wrapper below gets a child whether or not the caller
    // passed one.
    if (!icon) {
        auto hidden = std::make_unique<icon_builder>("icon_recent table_of_contents_icon", std::string());
        hidden->visibility = visibility_hidden;
        icon = std::move(hidden);
    }
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = "table_of_contents_heading_container";
    row->add_expanding_centred(std::move(label));
    row->add_centred(themed("table_of_contents_icon_wrapper", std::move(icon)));
    return themed("table_of_contents_label_container", std::move(row));
}

std::unique_ptr<control_builder> render_table_of_contents_label(const std::string& text) {
    auto label = std::make_unique<eliding_label_builder>(inert_display_text(text));
    // Copied from the label rather than from the argument, so the tip carries the text as
    // inert_display_text returned it.
    label->tool_tip = label->text;
    label->theme_class = "table_of_contents_label";
    return label;
}

// Adds to whatever menu.children already holds and clears nothing, so a caller can put its own
// items in first.
void build_context_menu(resource_loader* menus, memory_arena& arena, std::initializer_list<const char*> names,
                        menu_item_t& menu) {
    // True only for the first name, so separators stand between menus: three names give two
    // separators, one name gives none.
    bool first = true;
    for (const char* name : names) {
        if (!first) {
            menu_item_t separator;
            separator.caption = "-";
            menu.children.push_back(std::move(separator));
        }
        first = false;
        // A fresh value for each name keeps one resource's entries out of the next one's menu.
        value merged;
        load_resource_values(name, menus, merged);
        menu_item_t loaded = load_menu(merged, arena);
        // Only the children are taken over; the loaded root item is dropped, which leaves the
        // items of all names side by side at one level.
        for (menu_item_t& item : loaded.children)
            menu.children.push_back(std::move(item));
    }
}

// Appends, so one target can collect the steps of several lists, each with its own offset. With
// offset 1 for a heading row, a change at list index 3 lands on tree row 4; the removed and
// inserted counts stay as they are.
void append_row_changes(row_change_list& target, const std::vector<list_change>& changes, int64_t offset) {
    for (const list_change& c : changes)
        target.push_back({static_cast<int64_t>(c.index) + offset, static_cast<int64_t>(c.removed),
                          static_cast<int64_t>(c.inserted), c.kind});
}

std::unique_ptr<control_builder> frame_table_of_contents_tree(std::unique_ptr<tree_builder> tree,
                                                              std::unique_ptr<control_builder> filter_bar) {
    // The classes must be set before the tree moves into the scroll area below, because the
    // pointer is null after that. The tree itself must not be null here.
    tree->theme_class = "table_of_contents table_of_contents_tree";
    tree->row_class = "table_of_contents_row_container";
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    if (filter_bar)
        column->add(std::move(filter_bar));
    column->add_expanding(std::make_unique<scroll_area_builder>(std::move(tree)));
    return column;
}
