// Reading menu entries from their JSON form, and the caption text with its access-key marker.
#pragma once

#include "platform/menu/menu_item.h"

#include <string>

class memory_arena;
class value;

// Fills one entry (and its children) from a menu-file object; false when the value is not an
// object or the entry is not for this platform.
bool parse_menu_item(const value& entry, memory_arena& arena, menu_item_t& item);

// The root of a menu from the merged value of all menu files of one name: its children are the
// accepted entries of the top-level array; no children when the value is not an array.
menu_item_t load_menu(const value& merged, memory_arena& arena);

// The caption with "&" before the first occurrence of the mnemonic and every "&" of the caption
// doubled. A mnemonic missing from a non-empty caption is logged.
std::string menu_caption_text(const char* caption, const char* mnemonic);
