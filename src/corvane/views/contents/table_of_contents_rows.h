// The pieces both tables of contents share: a group heading row, a file label, the context menu
// made of named menu resources, the page's row steps in tree terms and the tree's themed frame.
#pragma once

#include "corvane/browse/records/browse_page_changes.h"
#include "ui/builders/lists/row_changes.h"
#include "ui/builders/protocol/control_builder.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class memory_arena;
class resource_loader;
class tree_builder;
struct menu_item_t;

// "text (count)" cut to 63 bytes, taking the spare width, then the icon (or a hidden placeholder
// icon, so that headings line up).
std::unique_ptr<control_builder> render_table_of_contents_heading(const std::string& text, uint64_t count,
                                                                  std::unique_ptr<control_builder> icon);

// An eliding label whose tool tip is the whole text.
std::unique_ptr<control_builder> render_table_of_contents_label(const std::string& text);

// Appends the items of each named menu resource in turn, a separator between two menus.
void build_context_menu(resource_loader* menus, memory_arena& arena, std::initializer_list<const char*> names,
                        menu_item_t& menu);

// One list's steps as tree row changes, every index moved by offset.
void append_row_changes(row_change_list& target, const std::vector<list_change>& changes, int64_t offset);

// Gives the tree the classes of the tables of contents and puts it in a scroll area under the
// filter bar (when the filter shows); the column takes the spare height.
std::unique_ptr<control_builder> frame_table_of_contents_tree(std::unique_ptr<tree_builder> tree,
                                                              std::unique_ptr<control_builder> filter_bar);
