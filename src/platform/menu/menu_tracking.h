// Tracking a built menu through the window layer's popup hook, and running what was chosen.
#pragma once

#include "platform/geometry.h"
#include "platform/menu/menu_entries.h"

#include <cstdint>

struct px_window_t;

// Shows the menu at position (window DIP) with the tracking flag set; the chosen id, 0 for none.
uint32_t track_menu(px_window_t* window, vec2 position, native_menu& menu, const menu_entry_table& table);
// Runs entry id of the table through the default delegate as a menu-bar choice; 0 runs nothing, an
// id past the table is logged.
void run_menu_entry(px_window_t* window, const menu_entry_table& table, uint32_t id);
