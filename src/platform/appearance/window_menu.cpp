// The window menu of a window that draws its own title bar: what the window manager's menu offers
// on its frame, shown with our own menus.
#include "platform/appearance/title_bar_press.h"

#include "platform/menu/menu_tracking.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

enum window_command : uint32_t {
    command_restore = 1,
    command_move,
    command_size,
    command_minimize,
    command_maximize,
    command_close,
};

native_menu_item entry(window_command id, const char* caption, bool enabled, window_command default_id) {
    native_menu_item item;
    item.id = id;
    item.text = caption;
    item.enabled = enabled;
    item.is_default = id == default_id;
    return item;
}

void run_window_command(px_window_t* window, uint32_t command) {
    const vec2 pointer = px_state.backend->pointer_position();
    switch (command) {
    case command_restore:
        if (window->minimized)
            px_activate_window(window);
        else
            px_set_window_maximized(window, false);
        return;
    case command_move:
        px_state.backend->begin_move_resize(window, move_resize_move_keyboard, pointer);
        return;
    case command_size:
        if (px_window_is_resizable(window))
            px_state.backend->begin_move_resize(window, move_resize_size_keyboard, pointer);
        return;
    case command_minimize:
        px_minimize_window(window);
        return;
    case command_maximize:
        if (px_window_is_resizable(window))
            px_set_window_maximized(window, true);
        return;
    case command_close:
        px_close_window(window);
        return;
    default:
        return;
    }
}

} // namespace

void px_show_window_menu(px_window_t* window, vec2 position, bool from_icon) {
    if (!px_window_alive(window) || !px_state.backend || px_state.menu_tracking)
        return;
    const bool maximized = px_is_window_maximized(window);
    // A window of fixed size is neither sized nor maximised, as on its caption and edges.
    const bool resizable = px_window_is_resizable(window);
    // A maximised window can only be restored; another cannot.
    const window_command default_id = from_icon   ? command_close
                                      : maximized ? command_restore
                                                  : command_maximize;
    native_menu menu;
    menu.append(entry(command_restore, "&Restore", maximized, default_id));
    menu.append(entry(command_move, "&Move", !maximized, default_id));
    menu.append(entry(command_size, "&Size", !maximized && resizable, default_id));
    menu.append(entry(command_minimize, "Mi&nimize", true, default_id));
    menu.append(entry(command_maximize, "Ma&ximize", !maximized && resizable, default_id));
    native_menu_item separator;
    separator.kind = native_item_kind::separator;
    menu.append(std::move(separator));
    menu.append(entry(command_close, "&Close", true, default_id));
    // The table only sizes the ids: the commands are the window's own, not the application's.
    const menu_entry_table table(command_close + 1);
    const uint32_t chosen = track_menu(window, position, menu, table);
    if (chosen != 0 && px_window_alive(window))
        run_window_command(window, chosen);
}
