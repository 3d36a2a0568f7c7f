// Menu bars: each window's bar built from the main menu, its room above the client area, hiding
// until Alt, and opening its headings.
#include "platform/menu/menu_bar.h"

#include "platform/menu/main_menu.h"
#include "platform/menu/menu_tracking.h"
#include "platform/menu/px_menu.h"
#include "platform/px_event.h"
#include "platform/px_timeouts.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

#include <cmath>
#include <memory>

namespace {

px_menu_bar_hooks bar_hooks;

// The heading whose menu is open, and the one asked to open after it.
struct tracked_heading {
    const px_window_t* window = nullptr;
    int heading = -1;
    // Set by px_switch_menu_bar_heading while the popup runs; -1 means no neighbour was asked for.
    int next = -1;
};
tracked_heading tracked;

// The bar window stands over the strip the frame keeps above the client area.
void place_bar_window(px_window_t* window) {
    px_window_t* bar = window->menu_bar_window;
    if (!px_window_alive(bar) || window->menu_bar_height <= 0)
        return;
    // The origin is in scaled units, the placement below in unscaled ones: a height of 30 at scale
    // 1.5 gives y = -20 here, while a client_y of 100 puts the strip at 70.
    bar->client_origin = {0, -window->menu_bar_height / px_client_scale(window)};
    px_state.backend->place_window(
        bar, vec2{double(window->client_x), double(window->client_y - window->menu_bar_height)},
        vec2{double(window->client_width), double(window->menu_bar_height)});
}

void set_bar_height(px_window_t* window, int height) {
    if (window->menu_bar_height == height)
        return;
    window->menu_bar_height = height;
    px_state.backend->set_menu_bar_height(window, height);
    if (px_window_alive(window))
        place_bar_window(window);
}

// Puts back every entry the delegate hid while the menu was open, submenus included.
void restore_menu_tree(native_menu& menu, removed_menu_entries& removed) {
    restore_menu_items(menu, removed);
    for (native_menu_item& item : menu.items) {
        if (item.submenu)
            restore_menu_tree(*item.submenu, removed);
    }
}

void remove_bar(px_window_t* window) {
    if (!window->menu_bar && !window->menu_bar_window)
        return;
    window->menu_bar.reset();
    // A null model tells the hook that the window has no bar any more.
    if (bar_hooks.show)
        bar_hooks.show(window, nullptr);
    window->menu_bar_window = nullptr;
    set_bar_height(window, 0);
}

} // namespace

void px_set_menu_bar_hooks(const px_menu_bar_hooks& hooks) {
    bar_hooks = hooks;
}

// Builds a fresh model from the tree, lets the show hook supply the strip window, and takes the
// bar's height from that strip. A tree without children removes the bar, which is how the callers
// here hide one.
void px_set_menu_bar(px_window_t* window, const menu_item_t& root) {
    if (!px_window_alive(window))
        return;
    if (root.children.empty()) {
        remove_bar(window);
        return;
    }
    // A new model at each call, not an edit of the old one: px_open_menu_bar_heading notices a
    // rebuild by comparing the pointers.
    auto bar = std::make_shared<px_menu_bar_model>();
    // Id 0 stands for no choice.
    bar->table.assign(1, menu_entry{});
    append_menu_items(bar->menu, root, nullptr, bar->table, false);
    window->menu_bar = bar;
    px_window_t* strip = bar_hooks.show ? bar_hooks.show(window, bar.get()) : nullptr;
    // The hook runs outside code that may close the window, so it is tested again before it is
    // written to.
    if (!px_window_alive(window))
        return;
    window->menu_bar_window = px_window_alive(strip) ? strip : nullptr;
    // Without a living strip no room is kept above the client area, though the model stays set.
    set_bar_height(window, window->menu_bar_window ? window->menu_bar_window->client_height : 0);
}

void px_set_menu_bar_hidden(px_window_t* window, bool hidden) {
    if (!px_window_alive(window) || window->menu_bar_hidden == hidden)
        return;
    window->menu_bar_hidden = hidden;
    if (!hidden && !window->custom_title_bar)
        px_set_menu_bar(window, px_main_menu());
    else
        px_set_menu_bar(window, menu_item_t{});
}

// Opens one heading after another until an entry is chosen or no neighbour is asked for, then puts
// the bar back as it was and runs the choice last. The window can close at several points on the
// way, hence the repeated tests.
void px_open_menu_bar_heading(px_window_t* window, int index) {
    if (!px_window_alive(window) || !window->menu_bar_allowed || px_state.menu_tracking)
        return;
    bool revealed = false;
    if (!window->menu_bar && window->menu_bar_hidden && !window->custom_title_bar) {
        px_set_menu_bar(window, px_main_menu());
        // True only if a bar really came up; an empty main menu gives none, and then there is
        // nothing to hide again.
        revealed = px_window_alive(window) && window->menu_bar;
    }
    if (!px_window_alive(window))
        return;
    // Held, so that a bar rebuilt while the menu is open leaves this one whole.
    const std::shared_ptr<px_menu_bar_model> bar = window->menu_bar;
    uint32_t id = 0;
    // Each pass opens one heading; the menu may hand over to a neighbour instead of choosing.
    for (int next = index; bar && next >= 0 && size_t(next) < bar->menu.items.size();) {
        native_menu_item& heading = bar->menu.items[size_t(next)];
        const int open = next;
        next = -1;
        if (heading.kind == native_item_kind::popup && heading.submenu) {
            // Hidden entries are recorded rather than destroyed, because the same model serves the
            // next opening.
            update_menu_items(px_default_menu_delegate(), window, *heading.submenu, bar->table, &bar->removed,
                              true, false);
            const double left = bar_hooks.heading_left ? bar_hooks.heading_left(window, open) : 0;
            if (bar_hooks.set_open_heading)
                bar_hooks.set_open_heading(window, open);
            // Set before tracking starts: while track_menu runs, the hook's side can ask for the
            // open heading or request another.
            tracked = {window, open, -1};
            id = track_menu(window, vec2{left, 0}, *heading.submenu, bar->table);
            // A choice beats a switch. With heading 1 open and a switch to 2 requested, a result
            // of 0 opens heading 2 next, while a result of 5 ends the loop and runs entry 5.
            next = id == 0 ? tracked.next : -1;
            tracked = {};
            // Works on the held model alone, so it is done even if the window has closed.
            restore_menu_tree(*heading.submenu, bar->removed);
            if (!px_window_alive(window))
                return;
            if (bar_hooks.set_open_heading)
                bar_hooks.set_open_heading(window, -1);
            // A bar rebuilt meanwhile has other headings.
            if (window->menu_bar != bar)
                next = -1;
        } else if (heading.kind == native_item_kind::string && heading.enabled) {
            // A heading without a submenu is itself the choice; next is still -1, so the loop
            // ends.
            id = heading.id;
        }
    }
    if (!px_window_alive(window))
        return;
    // Otherwise an Alt release arriving after the menu could open the first heading through
    // menu_bar_key.
    window->alt_pressed_alone = false;
    // Skipped when the bar was made permanent while the menu was open.
    if (revealed && window->menu_bar_hidden)
        px_set_menu_bar(window, menu_item_t{});
    // The id belongs to the held model's table; the window's own bar may be gone or rebuilt by
    // now.
    if (px_window_alive(window) && bar)
        run_menu_entry(window, bar->table, id);
}

int px_tracked_menu_bar_heading(const px_window_t* window) {
    return window && tracked.window == window ? tracked.heading : -1;
}

// Only notes the wish. It takes effect once the popup ends with id 0, and is ignored while no
// heading is being tracked.
void px_switch_menu_bar_heading(int index) {
    if (tracked.window)
        tracked.next = index;
}

// A hidden bar counts as shown while it is revealed, so px_set_main_menu rebuilds it as well.
bool menu_bar_shown(const px_window_t* window) {
    return window->menu_bar_allowed && !window->custom_title_bar &&
           !(window->menu_bar_hidden && !window->menu_bar);
}

bool menu_bar_key(px_window_t* window, int32_t key_code, bool down, bool repeat, uint32_t modifiers,
                  bool handled) {
    if (repeat || handled || !px_state.reveal_menu || px_state.menu_tracking || !window->menu_bar_allowed)
        return false;
    // With no bar, none waiting for Alt and no title bar of its own, the window has nothing to
    // open.
    if (!window->custom_title_bar && !window->menu_bar && !window->menu_bar_hidden)
        return false;
    const uint32_t keys = modifiers & px_mod_keys;
    int heading = -1;
    // Shift is masked out, so Alt+Shift+F acts like Alt+F; another modifier within px_mod_keys
    // rules the key out.
    if (down && (keys & ~uint32_t(px_mod_shift)) == px_mod_alt && key_code >= 'a' && key_code <= 'z') {
        const std::vector<char>& letters = px_main_menu_mnemonic_list();
        // The first heading wins when two share a letter. The list's zeros cannot match, as the
        // key is within 'a' to 'z'.
        for (size_t i = 0; i < letters.size() && heading < 0; ++i) {
            if (letters[i] == char(key_code))
                heading = int(i);
        }
    } else if (!down && key_code == px_key_alt && keys == 0 && window->alt_pressed_alone) {
        heading = 0;
    }
    if (heading < 0)
        return false;
    // Using the letter ends the "Alt alone" state, so the Alt release that follows does not open
    // heading 0.
    window->alt_pressed_alone = false;
    // After the key's message, not inside it: the menu runs a loop of its own.
    const uint64_t serial = window->serial;
    const bool title_bar = window->custom_title_bar;
    px_post_deferred([window, serial, heading, title_bar] {
        if (!px_window_alive(window) || window->serial != serial)
            return;
        if (title_bar)
            px_show_main_menu_popup(window);
        else
            px_open_menu_bar_heading(window, heading);
    });
    // Only a letter press is reported as used; the release of Alt returns false although it posts
    // a menu too.
    return down;
}

void menu_bar_follow_size(px_window_t* window) {
    place_bar_window(window);
}
