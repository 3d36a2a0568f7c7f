/*
 * Each update binary-searches for the first index not below the position and moves the ones after
 * the change by one, which keeps the list ascending.
 */
#include "ui/resources/scan/sorted_index_list.h"

#include <algorithm>

void sorted_index_list::insert_at(uint64_t i) {
    auto at = std::lower_bound(indexes_.begin(), indexes_.end(), i);
    at = indexes_.insert(at, i);
    // Inserting at 5 into 2, 5, 9 gives 2, 5, 6, 10; the new index itself stays.
    for (++at; at != indexes_.end(); ++at)
        ++*at;
}

void sorted_index_list::shift_up_from(uint64_t i) {
    for (auto at = std::lower_bound(indexes_.begin(), indexes_.end(), i); at != indexes_.end(); ++at)
        ++*at;
}

void sorted_index_list::remove_at(uint64_t i) {
    auto at = std::lower_bound(indexes_.begin(), indexes_.end(), i);
    if (at == indexes_.end())
        return;
    at = indexes_.erase(at);
    // Removing at 5 turns 2, 5, 9 into 2, 8.
    for (; at != indexes_.end(); ++at)
        --*at;
}

void sorted_index_list::shift_down_from(uint64_t i) {
    for (auto at = std::lower_bound(indexes_.begin(), indexes_.end(), i); at != indexes_.end(); ++at)
        --*at;
}
