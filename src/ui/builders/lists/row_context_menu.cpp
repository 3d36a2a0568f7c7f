// Opening a table's or tree's row context menu on the platform's popup.
#include "ui/builders/lists/row_context_menu.h"

#include <memory>

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/px_menu.h"
#include "platform/window/command_string.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/values/load_value_operation.h"
#include "ui/widgets/table/table_control.h"

// Finds the menu's position, looks up the row there, then builds the menu from the named resource
// and the page's callback before handing it to the platform. The position is in window coordinates
// and the row lookup is relative to the table, so the table's top is subtracted in between.
void open_row_context_menu(table_control& table, const value& args, int32_t cursor_row,
                           const row_menu_settings& settings, bool require_row) {
    double x = -1, y = -1;
    bool given = false;
    if (args.is_object()) {
        const auto event = args.members().find("event");
        if (event != args.members().end() && event->second.is_object()) {
            get_event_position_args(event->second, x, y);
            given = true;
        }
    }
    if (!settings.menu_name && !settings.add_menu_items)
        return;
    const rect in_window = table.bounds_in_window();
    if (!given) {
        if (cursor_row < 0)
            return;
        x = in_window.x0;
        // With the table's top at 100, rows 20 high and cursor row 2, y is 159: the minus one
        // stays inside that row.
        y = in_window.y0 + cursor_row * table.row_height() + table.row_height() - 1;
    }
    const int32_t row = table.row_at_y(y - in_window.y0);
    if (require_row && row < 0)
        return;
    ::window* w = table.window();
    // A drag still under way is ended before the popup opens.
    if (w && w->is_dragging())
        w->end_drag();
    // The menu is built with this arena, so both are handed over together at the end and the arena
    // outlives this call.
    auto arena = std::make_unique<memory_arena>(2048, 2048);
    value merged;
    if (settings.menu_name)
        load_resource_values(settings.menu_name, settings.menus, merged);
    menu_item_t root = load_menu(merged, *arena);
    // Runs after the named menu is loaded, so the page can extend it; row may be -1 here when
    // require_row is false.
    if (settings.add_menu_items)
        settings.add_menu_items(row, root, *arena);
    px_window_t* native = w ? w->native_window() : nullptr;
    if (root.children.empty() || !native)
        return;
    px_show_context_menu(native, {x, y}, std::move(root), std::move(arena));
}
