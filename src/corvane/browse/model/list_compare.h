// Row changes between an old and a new sorted list, as the views replay them: each element only in
// the old list is one removal, each only in the new list one insertion.
#pragma once

#include "corvane/browse/records/browse_page_changes.h"

#include <cstdint>
#include <vector>

// Records nothing when the lists are equal element by element. Otherwise walks both in key order
// (`less` orders keys; equal keys are the same row, changed or not): a removal's index is its old
// position moved by the records made so far, an insertion's its new position.
template <class T, class Less, class Same>
void record_list_changes(const std::vector<T>& before, const std::vector<T>& after,
                         std::vector<list_change>& changes, row_animation kind, Less less, Same same) {
    if (before.size() == after.size()) {
        bool equal = true;
        for (size_t i = 0; i < before.size() && equal; ++i)
            equal = same(before[i], after[i]);
        if (equal)
            return;
    }
    size_t i = 0, j = 0;
    int64_t shift = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && less(before[i], after[j]))) {
            changes.push_back({static_cast<uint64_t>(static_cast<int64_t>(i) + shift), 1, 0, kind});
            --shift;
            ++i;
        } else if (i == before.size() || less(after[j], before[i])) {
            changes.push_back({j, 0, 1, kind});
            ++shift;
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
}
