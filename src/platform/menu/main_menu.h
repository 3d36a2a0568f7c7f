// The process's main menu once built: the tree every window's menu bar shows and the letters of
// its top-level access keys.
#pragma once

#include "platform/menu/menu_item.h"

#include <memory>
#include <string>
#include <vector>

class memory_arena;

// Installs a built main menu; the platform owns tree and arena from here and frees the previous
// ones.
void px_set_main_menu(menu_item_t root, std::unique_ptr<memory_arena> arena);

const menu_item_t& px_main_menu();
// One letter per top-level entry (lower case), 0 where the mnemonic is not a single character.
const std::vector<char>& px_main_menu_mnemonic_list();
// The non-zero letters of that list, in order.
const std::string& px_main_menu_mnemonics();
