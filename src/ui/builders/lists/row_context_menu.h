// The context menu of a builder's table or tree: where it opens (the event's position or below the
// cursor row), the named menu file read and the page's items added for the row at that point.
#pragma once

#include <cstdint>
#include <functional>

class memory_arena;
class resource_loader;
class table_control;
class value;
struct menu_item_t;

// Called with the row under the menu's position (-1 when none).
using row_menu_items_callback = std::function<void(int32_t row, menu_item_t& menu, memory_arena& arena)>;

struct row_menu_settings {
    resource_loader* menus = nullptr;
    const char* menu_name = nullptr;
    row_menu_items_callback add_menu_items;
};

// args may hold "event" with the pointer position in window coordinates; without it the menu opens
// at the table's left edge on the cursor row's bottom pixel, and not at all without a cursor row.
// With require_row, a position below the rows shows nothing.
void open_row_context_menu(table_control& table, const value& args, int32_t cursor_row,
                           const row_menu_settings& settings, bool require_row);
