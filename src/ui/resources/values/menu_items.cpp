/*
 * Builds each child in place at the end of the item's list and takes it off again when its entry
 * is refused, so accepted entries keep their order after existing children.
 */
#include "ui/resources/values/menu_items.h"

#include "core/json/json_value.h"
#include "platform/menu/menu_parse.h"

void parse_menu_items(const value& entries, menu_item_t& item, memory_arena& arena) {
    if (!entries.is_array())
        return;
    item.children.reserve(item.children.size() + entries.elements().size());
    for (const value& entry : entries.elements()) {
        item.children.emplace_back();
        if (!parse_menu_item(entry, arena, item.children.back()))
            item.children.pop_back();
    }
}
