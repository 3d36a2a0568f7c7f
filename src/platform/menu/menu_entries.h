// Building native menus from menu trees, and settling each entry's state through a delegate when
// a menu opens; entries hidden while it is open come back when it closes.
#pragma once

#include "platform/menu/menu_item.h"
#include "platform/menu/native_menu.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class memory_arena;

// What a native item id stands for.
struct menu_entry {
    const char* caption = "";
    const char* command = "";
    const char* mnemonic = nullptr;
    void* user_data = nullptr;
};

using menu_entry_table = std::vector<menu_entry>;
// Per open menu: (position, id) of each item removed while it was open, in order of removal.
using removed_menu_entries = std::map<const native_menu*, std::vector<std::pair<size_t, uint32_t>>>;

// Appends root's children to menu; leaves get ids from the table's length. Headings are marked
// owner-drawn when asked (only the top level).
void append_menu_items(native_menu& menu, const menu_item_t& root, void* user_data, menu_entry_table& table,
                       bool owner_draw);

// Asks the delegate for every entry's state, drops invisible entries and separators that would
// lead, double or trail, and writes captions with shortcuts, enabled and checked. Removed items
// are recorded in removed (when given and not destroying) so that restore can put them back.
void update_menu_items(px_menu_delegate* delegate, px_window_t* window, native_menu& menu,
                       const menu_entry_table& table, removed_menu_entries* removed, bool recurse,
                       bool destroy);

// Puts the items removed from menu back, last removed first, as placeholders until the next
// update, and forgets them.
void restore_menu_items(native_menu& menu, removed_menu_entries& removed);
