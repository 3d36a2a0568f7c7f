// Menu resources filled in with context variables: every text of a menu value expanded, so that
// captions show the values and commands, which expand their texts once more when they run, get
// them back unchanged.
#pragma once

#include "core/base/context_variables.h"

#include <vector>

class memory_arena;
class resource_loader;
class value;
struct menu_item_t;

// Every text of the menu value expanded with the variables. Captions get the values as they are;
// other texts (commands and their arguments), which the command expands once more when it runs,
// get them escaped so that the second expansion gives the values back.
void expand_menu_value(value& menu, const context_variable_map& variables);

// The items of the named menu resource, its texts expanded with the variables. A menu that cannot
// be read gives no items.
std::vector<menu_item_t> load_expanded_menu_items(resource_loader* resources, const char* name,
                                                  const context_variable_map& variables, memory_arena& arena);
