// Menu entries from a merged menu value.
#pragma once

class memory_arena;
class value;
struct menu_item_t;

// Appends one child to the item per accepted element of the array (entries for another platform
// and malformed ones are left out); any other value leaves the item as it is.
void parse_menu_items(const value& entries, menu_item_t& item, memory_arena& arena);
