// The context menu of a history row: the commit's own menu trimmed for the commit, with one group
// per ref at the commit (local and remote branches, stashes, tags) and the visibility entries.
#pragma once

#include "core/base/context_variables.h"
#include "core/json/json_value.h"

#include <cstdint>

class browse_page;
class memory_arena;
class resource_loader;
struct menu_item_t;

// Edits root, whose children are the instantiated commit menu, for the commit of `row` in the
// current mode's rows. A row outside the rows (or without a commit) leaves the menu empty.
// Menus that cannot be read add no items.
void history_context_menu(const browse_page& page, int32_t row, resource_loader* resources, menu_item_t& root,
                          memory_arena& arena);

// Every text of the menu value expanded with the variables. Captions get the values as they are;
// other texts (commands and their arguments), which the command expands once more when it runs,
// get them escaped so that the second expansion gives the values back.
void expand_menu_value(value& menu, const context_variable_map& variables);
