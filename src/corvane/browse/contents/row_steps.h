// Turning one set of visible rows into another by single-row removals and insertions.
#pragma once

#include "core/containers/index_set.h"
#include "corvane/browse/records/browse_page_changes.h"

#include <cstdint>
#include <vector>

// Walks a set's members in ascending order.
class index_set_cursor {
public:
    explicit index_set_cursor(const index_set& set) : ranges_(set.ranges()) { settle(); }

    bool done() const { return range_ >= ranges_.size(); }
    int32_t current() const { return at_; }
    void advance() {
        ++at_;
        if (at_ >= ranges_[range_].end) {
            ++range_;
            settle();
        }
    }

private:
    void settle() {
        if (range_ < ranges_.size())
            at_ = ranges_[range_].begin;
    }

    const std::vector<index_set::range>& ranges_;
    size_t range_ = 0;
    int32_t at_ = 0;
};

// Appends the steps that turn the old rows (entries of the old list) into the new rows (entries of
// the new list), walking both in row order and comparing their keys: compare(old entry, new entry)
// is negative when the old row sorts first. Each step's index counts the rows left by the earlier
// steps. On lists ordered by the key the steps are exactly the rows that left or came.
template <typename compare_keys>
void append_row_steps(const index_set& old_rows, const index_set& new_rows, compare_keys compare,
                      row_animation animate, std::vector<list_change>& steps) {
    index_set_cursor old_row(old_rows);
    index_set_cursor new_row(new_rows);
    uint64_t old_passed = 0;
    uint64_t new_passed = 0;
    uint64_t inserted = 0;
    uint64_t removed = 0;
    auto remove_old = [&] {
        steps.push_back({old_passed + inserted - removed, 1, 0, animate});
        ++removed;
        ++old_passed;
        old_row.advance();
    };
    auto insert_new = [&] {
        steps.push_back({new_passed, 0, 1, animate});
        ++inserted;
        ++new_passed;
        new_row.advance();
    };
    while (!old_row.done() && !new_row.done()) {
        const int order = compare(old_row.current(), new_row.current());
        if (order < 0) {
            remove_old();
        } else if (order > 0) {
            insert_new();
        } else {
            ++old_passed;
            ++new_passed;
            old_row.advance();
            new_row.advance();
        }
    }
    while (!old_row.done())
        remove_old();
    while (!new_row.done())
        insert_new();
}
