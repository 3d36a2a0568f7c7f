// A set of row indexes kept as sorted half-open ranges.
#include "core/containers/index_set.h"

#include <algorithm>
#include <limits>

namespace {

// Indexes past the largest one cannot exist, so shifted ends stop there.
int32_t clamped_index(int64_t index) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(index, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// Keeps the ranges sorted, disjoint and never touching, which the other methods rely on. Adding
// [3, 10) to [0, 3) and [10, 12) extends the first range to 10, and merge_forward then joins the
// second, giving [0, 12).
void index_set::add_range(int32_t begin, int32_t end) {
    if (end <= begin)
        return;
    for (size_t i = 0; i < ranges_.size(); ++i) {
        range& r = ranges_[i];
        // An earlier range that reached begin would already have taken the new one in, so only
        // later ranges can need merging here.
        if (r.begin > begin) {
            ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(i), range{begin, end});
            merge_forward(i);
            return;
        }
        if (r.end >= begin) {
            r.end = std::max(r.end, end);
            merge_forward(i);
            return;
        }
    }
    ranges_.push_back(range{begin, end});
}

// Range i may now overlap or touch the ranges after it; it swallows them.
void index_set::merge_forward(size_t i) {
    while (i + 1 < ranges_.size() && ranges_[i].end >= ranges_[i + 1].begin) {
        ranges_[i].end = std::max(ranges_[i].end, ranges_[i + 1].end);
        ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
}

void index_set::remove_range(int32_t begin, int32_t end) {
    if (end <= begin)
        return;
    // Runs from the back so that inserting or erasing at or after i leaves the positions still to
    // be visited unchanged.
    for (size_t i = ranges_.size(); i-- > 0;) {
        range& r = ranges_[i];
        if (r.begin < begin && r.end > end) {
            // Copied out before the insert, which may reallocate and leave r dangling. Removing
            // [3, 5) from [0, 10) leaves [0, 3) and [5, 10).
            const range tail{end, r.end};
            r.end = begin;
            ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
        } else if (r.begin < begin && r.end > begin) {
            r.end = begin;
        } else if (r.begin >= begin && r.end <= end) {
            ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (r.begin >= begin && r.begin < end && r.end > end) {
            r.begin = end;
        }
    }
}

std::optional<index_set::range> index_set::find(int32_t index) const {
    for (const range& r : ranges_) {
        if (r.begin <= index && index < r.end)
            return r;
    }
    return std::nullopt;
}

uint64_t index_set::count() const {
    uint64_t total = 0;
    // Widened to 64 bits before subtracting, because a range from a negative to a positive index
    // can be longer than an int32_t holds.
    for (const range& r : ranges_)
        total += static_cast<uint64_t>(static_cast<int64_t>(r.end) - r.begin);
    return total;
}

uint64_t index_set::count_in(int32_t begin, int32_t end) const {
    uint64_t total = 0;
    if (end <= begin)
        return total;
    for (const range& r : ranges_) {
        // The ranges are sorted, so no later one can overlap either.
        if (r.begin >= end)
            break;
        if (r.end <= begin)
            continue;
        total += static_cast<uint64_t>(static_cast<int64_t>(std::min(end, r.end)) - std::max(begin, r.begin));
    }
    return total;
}

// Makes room for n indexes that are not in the set. Inserting 2 at 4 splits [0, 10) into [0, 4)
// and [6, 12), while a range that begins exactly at 4 moves as a whole.
void index_set::insert_indexes(int32_t at, int32_t n) {
    if (n <= 0)
        return;
    for (size_t i = 0; i < ranges_.size(); ++i) {
        range& r = ranges_[i];
        if (r.begin >= at) {
            r.begin = clamped_index(int64_t(r.begin) + n);
            r.end = clamped_index(int64_t(r.end) + n);
        } else if (r.end > at) {
            const range tail{clamped_index(int64_t(at) + n), clamped_index(int64_t(r.end) + n)};
            r.end = at;
            ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
            // Skips the tail just inserted; it is already shifted and would otherwise move a
            // second time.
            ++i;
        }
    }
    // Ranges pushed past the largest index are gone; they are the last ones.
    while (!ranges_.empty() && ranges_.back().begin >= ranges_.back().end)
        ranges_.pop_back();
}

void index_set::remove_indexes(int32_t at, int32_t n) {
    if (n <= 0)
        return;
    const int32_t after = clamped_index(int64_t(at) + n);
    // Afterwards each range ends at or before at, or begins at or after the removed block, so the
    // loop below can shift whole ranges.
    remove_range(at, after);
    for (range& r : ranges_) {
        if (r.begin >= after) {
            r.begin -= n;
            r.end -= n;
        }
    }
    // Closing the gap can make two ranges touch: removing 2 at 4 turns [0, 4) and [6, 9) into [0,
    // 4) and [4, 7), joined here as [0, 7).
    for (size_t i = ranges_.size(); i-- > 1;) {
        if (ranges_[i].begin == ranges_[i - 1].end) {
            ranges_[i - 1].end = ranges_[i].end;
            ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}
