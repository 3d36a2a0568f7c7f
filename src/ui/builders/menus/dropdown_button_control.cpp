// Opening a dropdown button's menu.
#include "ui/builders/menus/dropdown_button_control.h"

#include <memory>

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/px_menu.h"
#include "platform/window/command_string.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/values/load_value_operation.h"
#include "ui/resources/values/menu_items.h"

// Places and opens the menu of a dropdown button. The anchor is the bottom-left point of the
// control's window bounds, and it is used twice: as the place where the menu opens and as the
// event position given to the menu's commands. The menu resource is read, given that event, parsed
// into an item tree and handed to the platform with the arena it was parsed with.
vec2 dropdown_corner(const control& c) {
    const rect r = c.bounds_in_window();
    return {r.x0, r.y1};
}

void dropdown_button_control::show_menu() {
    px_window_t* native = window() ? window()->native_window() : nullptr;
    if (!native)
        return;
    const vec2 corner = dropdown_corner(*this);
    value menu;
    if (!load_resource_values(menu_name, menus, menu))
        return;
    value event = value::make_object();
    set_event_position_args(event, corner.x, corner.y);
    set_menu_event_args(menu, event);
    auto arena = std::make_unique<memory_arena>(4096, 4096);
    menu_item_t root;
    parse_menu_items(menu, root, *arena);
    if (add_menu_items)
        add_menu_items(root, *arena);
    // Tested after add_menu_items, so a resource without entries still opens when the page adds
    // some.
    if (root.children.empty())
        return;
    px_show_context_menu(native, corner, std::move(root), std::move(arena));
}
