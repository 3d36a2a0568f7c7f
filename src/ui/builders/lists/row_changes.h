// The row changes a page reports since its previous render, and the helpers that shift, join and
// follow them; list, table and tree builders replay them as insert and remove notices.
#pragma once

#include "core/containers/row_animation.h"

#include <cstdint>
#include <vector>

struct row_change {
    int64_t index = 0;
    // Applied at index: first the removal, then the insertion.
    int64_t removed = 0;
    int64_t inserted = 0;
    row_animation kind = row_animation::none;
};

using row_change_list = std::vector<row_change>;

// A copy with offset added to every index (rows put in front of a list's own rows).
row_change_list offset_changes(const row_change_list& changes, int64_t offset);
// Appends a section's changes to target shifted by the running offset, then advances the offset by
// the section's row count.
void append_changes(row_change_list& target, int64_t& offset, const row_change_list& changes,
                    int64_t row_count);
// Where an old row is after the changes; a row inside a removed range lands on the range's start.
int64_t map_row_through_changes(int64_t row, const row_change_list& changes);
