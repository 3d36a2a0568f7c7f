/*
 * Shows context menus and the main-menu popup, and runs what was chosen. Both kinds build a native
 * menu with an id table, settle its entries through a delegate, and hand it to the installed hook
 * by way of track_menu. Context menus run the choice through their own delegate with the opening
 * position; the main-menu popup and the menu bar go through run_menu_entry. The state the popup
 * keeps per window is checked against the window's serial.
 */
#include "core/base/log.h"
#include "core/memory/memory_arena.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/menu_tracking.h"
#include "platform/menu/px_menu.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

#include <limits>
#include <unordered_map>

namespace {

px_menu_popup_hook popup_hook = nullptr;
px_menu_delegate* default_delegate = nullptr;

// What a window's main-menu popup keeps between openings.
struct window_menu_state {
    uint64_t serial = 0;
    menu_entry_table table;
    vec2 anchor{};
    // Far enough in the past for a first opening to pass the 250 ms test; halved so that
    // subtracting it from the current time does not overflow.
    int64_t popup_closed_ms = std::numeric_limits<int64_t>::min() / 2;
};

std::unordered_map<const px_window_t*, window_menu_state> window_menus;

// A record left by an earlier window at the same address starts over.
window_menu_state& menu_state(const px_window_t* window) {
    window_menu_state& state = window_menus[window];
    if (state.serial != window->serial)
        state = window_menu_state{window->serial};
    return state;
}

void show_context_menu(px_window_t* window, vec2 position, const menu_item_t& root, memory_arena& arena,
                       px_menu_delegate* delegate) {
    if (!window || !px_window_alive(window))
        return;
    native_menu menu;
    // Ids start at 1: 0 means nothing was chosen.
    menu_entry_table table(1);
    // Placed in the arena because the table's entries point at it as user data until the delegate
    // has run.
    vec2* where = static_cast<vec2*>(arena.allocate_aligned(alignof(vec2), sizeof(vec2)));
    *where = position;
    append_menu_items(menu, root, where, table, false);
    // The native menu is local to this call, so hidden entries are destroyed and not recorded.
    update_menu_items(delegate, window, menu, table, nullptr, true, true);
    const uint32_t id = track_menu(window, position, menu, table);
    // The window may have closed while the menu was up. The first flag is true because the user
    // data is the position stored above.
    if (id != 0 && id < table.size() && delegate && px_window_alive(window))
        delegate->run(table[id].command, window, table[id].user_data, true, true);
}

} // namespace

uint32_t track_menu(px_window_t* window, vec2 position, native_menu& menu, const menu_entry_table& table) {
    if (!popup_hook)
        return 0;
    // While this is set, menu_bar_key and px_open_menu_bar_heading refuse to start another menu.
    px_state.menu_tracking = true;
    const uint32_t id = popup_hook(window, position, menu, table);
    px_state.menu_tracking = false;
    return id;
}

void run_menu_entry(px_window_t* window, const menu_entry_table& table, uint32_t id) {
    if (id == 0)
        return;
    if (id < table.size()) {
        // No position is passed on: the entries that come here were built with null user data.
        if (default_delegate)
            default_delegate->run(table[id].command, window, table[id].user_data, false, true);
    } else {
        log_stream() << "Unknown command_id " << id;
    }
}

void px_set_menu_popup_hook(px_menu_popup_hook hook) {
    popup_hook = hook;
}
void px_set_default_menu_delegate(px_menu_delegate* delegate) {
    default_delegate = delegate;
}
px_menu_delegate* px_default_menu_delegate() {
    return default_delegate;
}

// Tree and arena are taken by value, so they last until the chosen command has run. Without an
// arena nothing is shown.
void px_show_context_menu(px_window_t* window, vec2 position, menu_item_t root,
                          std::unique_ptr<memory_arena> arena) {
    if (arena)
        show_context_menu(window, position, root, *arena, default_delegate);
}

void px_show_context_menu_with(px_window_t* window, vec2 position, menu_item_t root,
                               std::unique_ptr<memory_arena> arena,
                               std::unique_ptr<px_menu_delegate> delegate) {
    if (arena)
        show_context_menu(window, position, root, *arena, delegate.get());
}

// Remembered per window; px_show_main_menu_popup opens there, or at the zero position if none was
// set.
void px_set_menu_button_anchor(px_window_t* window, vec2 anchor) {
    if (window)
        menu_state(window).anchor = anchor;
}

void px_show_main_menu_popup(px_window_t* window) {
    if (!window || !px_window_alive(window) || !window->menu_bar_allowed)
        return;
    window_menu_state& state = menu_state(window);
    // A request right after closing is dropped: with the popup closed at 10000, one at 10249 does
    // nothing and one at 10250 opens it.
    if (px_now_ms() - state.popup_closed_ms < 250)
        return;
    // Rebuilt at every opening, so entries the delegate hides need no restoring; id 0 is none.
    state.table.assign(1, menu_entry{});
    native_menu menu;
    append_menu_items(menu, px_main_menu(), nullptr, state.table, false);
    update_menu_items(default_delegate, window, menu, state.table, nullptr, true, true);
    const uint32_t id = track_menu(window, state.anchor, menu, state.table);
    if (!px_window_alive(window))
        return;
    // The hook may have run anything, new windows included: look the state up again.
    window_menu_state& after = menu_state(window);
    // Taken after tracking and before the command runs, whether or not something was chosen, so
    // the pause counts from the closing.
    after.popup_closed_ms = px_now_ms();
    run_menu_entry(window, after.table, id);
}
