/*
 * Moves menu items, with any submenu they own, into and out of the list by position.
 */
#include "platform/menu/native_menu.h"

void native_menu::insert(size_t position, native_menu_item item) {
    if (position > items.size())
        position = items.size();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

native_menu_item native_menu::remove(size_t position) {
    // Position must be below items.size(); the item moves out before erase destroys its slot.
    native_menu_item item = std::move(items[position]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
    return item;
}
