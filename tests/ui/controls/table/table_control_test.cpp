/*
 * Checks how many row controls a table of 1000 rows makes for a small view.
 */
#include "ui/controls/table/table_control.h"

#include <gtest/gtest.h>

#include "ui/controls/table/table_fixture.h"

namespace {

using table_control_test = table_fixture;

TEST_F(table_control_test, realises_one_slot_per_visible_row_plus_one) {
    open(1000, {200, 95});
    EXPECT_EQ(table->row_height(), 22);
    // 95 / 22 is about 4.3, so five rows show at least in part, and the spare one makes six.
    EXPECT_EQ(table->slot_count(), 6);
    const auto rows = row_children();
    ASSERT_EQ(rows.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text_of(table->row_control(i)), "row " + std::to_string(i));
        EXPECT_EQ(table->row_control(i)->bounds().y0, i * 22);
    }
}

} // namespace
