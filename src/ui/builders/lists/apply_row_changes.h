// Replays a builder's row changes on a data source's row count as insert and remove notices, and
// brings the count to the builder's when a page's records do not account for the difference.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/builders/lists/row_changes.h"
#include "ui/controls/data/table_data_source.h"

// What a source does for one change; the count has already been updated when it runs.
struct row_change_hooks {
    std::function<void(int32_t index, int32_t count, bool animate)> removed;
    std::function<void(int32_t index, int32_t count, bool animate)> inserted;
    // Before a record of kind 2.
    std::function<void()> slide_down;
};

// count is the source's count; mismatch_logged keeps the mismatch report to once per source.
void apply_row_changes(int32_t& count, table_data_source::subscriber* subscriber,
                       const row_change_list& changes, uint64_t builder_count, bool append_only,
                       const row_change_hooks& hooks, bool& mismatch_logged);
