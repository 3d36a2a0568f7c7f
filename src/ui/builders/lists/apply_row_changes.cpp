// Replaying row changes on a source's count.
#include "ui/builders/lists/apply_row_changes.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "core/base/log.h"

namespace {

int32_t clamp_count(uint64_t n) {
    return int32_t(std::min<uint64_t>(n, uint64_t(std::numeric_limits<int32_t>::max())));
}

void remove(int32_t& count, const row_change_hooks& hooks, int32_t index, int32_t n, bool animate) {
    if (n <= 0)
        return;
    count -= n;
    if (hooks.removed)
        hooks.removed(index, n, animate);
}

void insert(int32_t& count, const row_change_hooks& hooks, int32_t index, int32_t n, bool animate) {
    if (n <= 0)
        return;
    count += n;
    if (hooks.inserted)
        hooks.inserted(index, n, animate);
}

} // namespace

void apply_row_changes(int32_t& count, table_data_source::subscriber* subscriber,
                       const row_change_list& changes, uint64_t builder_count, bool append_only,
                       const row_change_hooks& hooks, bool& mismatch_logged) {
    const int32_t target = clamp_count(builder_count);
    if (append_only) {
        const int32_t old = count;
        count = target;
        if (subscriber && target > old)
            subscriber->rows_inserted(old, target - old, false);
        return;
    }
    if (!subscriber) {
        count = target;
        return;
    }
    if (changes.empty() && count == target)
        return;
    subscriber->begin_changes();
    for (const auto& c : changes) {
        if (c.kind == row_animation::slide_down && hooks.slide_down)
            hooks.slide_down();
        const bool animate = c.kind != row_animation::none;
        // A record reaching outside the rows is held to them, so the control never hears of rows
        // that do not exist.
        const int32_t index = int32_t(std::clamp<int64_t>(c.index, 0, count));
        remove(count, hooks, index, int32_t(std::clamp<int64_t>(c.removed, 0, count - index)), animate);
        insert(count, hooks, index, int32_t(std::clamp<int64_t>(c.inserted, 0, target)), animate);
    }
    if (count != target) {
        // The page's records do not add up to its row count: trust the count, so the row function
        // is never asked for a row it does not have.
        if (!mismatch_logged) {
            mismatch_logged = true;
            log_printf("row changes leave %" PRId32 " rows where the builder has %" PRId32 "; resetting",
                       count, target);
        }
        if (count > target)
            remove(count, hooks, target, count - target, false);
        else
            insert(count, hooks, count, target - count, false);
    }
    subscriber->end_changes();
}
