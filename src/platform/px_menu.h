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
                               std::unique_ptr<memory_arena> arena, px_menu_delegate* delegate);

// Where the window's main-menu popup opens (window DIP): the left and bottom of its menu button.
void px_set_menu_button_anchor(px_window_t* window, vec2 anchor);
// Opens the main menu as a popup; ignored within 250 ms of this window's popup closing, so that
// the click that closed it does not open it again.
void px_show_main_menu_popup(px_window_t* window);
