// Menus the platform shows: context menus and the main menu as a popup, tracked by the window
// layer through a hook, with their choices run by a menu delegate.
#pragma once

#include "platform/geometry.h"
#include "platform/menu/menu_entries.h"
#include "platform/menu/menu_item.h"

#include <cstdint>
#include <memory>

class memory_arena;
struct px_window_t;

// Shows menu at position (window DIP) and tracks it in a nested loop until an entry is chosen or
// the menu is dismissed; answers the chosen id, 0 for none. Installed by the window layer.
// A plain function: a process-wide hook slot with no state of its own.
using px_menu_popup_hook = uint32_t (*)(px_window_t* window, vec2 position, native_menu& menu,
                                        const menu_entry_table& table);
void px_set_menu_popup_hook(px_menu_popup_hook hook);

// The process default (the application's); not owned.
void px_set_default_menu_delegate(px_menu_delegate* delegate);
px_menu_delegate* px_default_menu_delegate();

// A context menu with the default delegate; frees the arena when it closes.
void px_show_context_menu(px_window_t* window, vec2 position, menu_item_t root,
                          std::unique_ptr<memory_arena> arena);
// The same with a one-shot delegate, deleted when the menu closes.
void px_show_context_menu_with(px_window_t* window, vec2 position, menu_item_t root,
                               std::unique_ptr<memory_arena> arena,
                               std::unique_ptr<px_menu_delegate> delegate);

// Where the window's main-menu popup opens (window DIP): the left and bottom of its menu button.
void px_set_menu_button_anchor(px_window_t* window, vec2 anchor);
// Opens the main menu as a popup; ignored within 250 ms of this window's popup closing, so that
// the click that closed it does not open it again.
void px_show_main_menu_popup(px_window_t* window);

// The menu bar of one window: the built menu, its entry table (id 0 is none) and the entries its
// open menu hides.
struct px_menu_bar_model {
    native_menu menu;
    menu_entry_table table;
    removed_menu_entries removed;
};

// Where the window layer shows menu bars. Installed by the window layer.
struct px_menu_bar_hooks {
    // Makes or refreshes the bar window of window over bar and answers it, shown; with no bar,
    // destroys it and answers none.
    px_window_t* (*show)(px_window_t* window, const px_menu_bar_model* bar) = nullptr;
    // Where heading index starts, in window DIP from the client area's left edge.
    double (*heading_left)(px_window_t* window, int index) = nullptr;
    // Which heading shows as open (-1: none).
    void (*set_open_heading)(px_window_t* window, int index) = nullptr;
};
void px_set_menu_bar_hooks(const px_menu_bar_hooks& hooks);

// Builds the window's menu bar from root: a bar window across the top of the frame, the client
// area shrinking by its height. Removes it when root has no children.
void px_set_menu_bar(px_window_t* window, const menu_item_t& root);
// With hidden the bar shows only while Alt reveals it.
void px_set_menu_bar_hidden(px_window_t* window, bool hidden);
// Opens heading index of the window's menu bar below it, revealing a hidden bar until the menu
// closes, and runs the chosen entry through the default delegate. Entries settle when it opens.
void px_open_menu_bar_heading(px_window_t* window, int index);
// The menu bar heading whose menu window is tracking; -1 when its tracked menu is no heading's.
int px_tracked_menu_bar_heading(const px_window_t* window);
// Asks, from inside the tracked heading's menu, that heading index open once that menu has closed
// without a choice.
void px_switch_menu_bar_heading(int index);
