// The context menu of a history row: the commit's own menu trimmed for the commit, with one group
// per ref at the commit (local and remote branches, stashes, tags) and the visibility entries.
#pragma once

#include "core/base/context_variables.h"
#include "core/json/json_value.h"
#include "corvane/browse/records/page_parts.h"
#include "text/builders/menus/menu_expansion.h"

#include <cstdint>

class memory_arena;
class resource_loader;
struct menu_item_t;

// Edits root, whose children are the instantiated commit menu, for the commit of `row` in the
// current mode's rows. A row outside the rows (or without a commit) leaves the menu empty.
// Menus that cannot be read add no items.
// The parts of the page the menu reads: the rows and the commit, its refs and HEAD, the
// configured remotes of branches.
using history_menu_reads =
    page_parts<const browse_history_state, const browse_mode_state, const browse_refs_state,
               const browse_repository_state, const browse_delivered_state, const browse_location_state>;
void history_context_menu(history_menu_reads page, int32_t row, resource_loader* resources, menu_item_t& root,
                          memory_arena& arena);
