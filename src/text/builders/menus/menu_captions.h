// Menu captions that name context variables ("$branch"), expanded before the menu opens.
#pragma once

#include "core/base/context_variables.h"

class memory_arena;
struct menu_item_t;

// For the item and every descendant without a command whose caption holds "$": the caption becomes
// its expansion with the variables, copied into the arena. A caption that does not read as
// variable syntax (a stray "$") is kept as written. Entries with a command keep their captions.
void expand_menu_captions(const context_variable_map& variables, menu_item_t& item, memory_arena& arena);
