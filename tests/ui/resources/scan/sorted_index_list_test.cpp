/*
 * Applies one edit per table row to a fresh list of positions and compares the whole list
 * afterwards. Insert and remove change what is listed as well as renumbering later entries; the
 * two shifts only renumber.
 */
#include "ui/resources/scan/sorted_index_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(sorted_index_list, keeps_positions_right_through_inserts_and_removals) {
    enum step_kind { insert, shift_up, remove, shift_down };
    struct row {
        std::vector<uint64_t> before;
        step_kind step;
        uint64_t at;
        std::vector<uint64_t> after;
    };
    // Insert moves entries at or after the position up by one, then lists the position itself: {2,
    // 5, 9} at 5 gives {2, 5, 6, 10}. Shift up at 5 leaves 5 unlisted.
    const row rows[] = {
        {{2, 5, 9}, insert, 5, {2, 5, 6, 10}}, {{2, 5, 9}, shift_up, 5, {2, 6, 10}},
        {{2, 5, 9}, remove, 5, {2, 8}},        {{2, 9}, shift_down, 5, {2, 8}},
        {{2, 5}, insert, 7, {2, 5, 7}},        {{}, insert, 0, {0}},
        {{0, 1, 2}, insert, 0, {0, 1, 2, 3}},  {{0, 1, 2}, shift_up, 3, {0, 1, 2}},
        {{0, 1, 2}, remove, 0, {0, 1}},        {{2, 5}, remove, 6, {2, 5}}, // nothing at or after 6: ignored
        {{4, 7}, shift_down, 0, {3, 6}},
    };
    for (const row& r : rows) {
        sorted_index_list list;
        list.indexes() = r.before;
        switch (r.step) {
        case insert:
            list.insert_at(r.at);
            break;
        case shift_up:
            list.shift_up_from(r.at);
            break;
        case remove:
            list.remove_at(r.at);
            break;
        case shift_down:
            list.shift_down_from(r.at);
            break;
        }
        EXPECT_EQ(list.indexes(), r.after) << "step " << r.step << " at " << r.at;
    }
}

} // namespace
