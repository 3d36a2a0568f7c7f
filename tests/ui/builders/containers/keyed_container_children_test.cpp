// Rows, columns and grids bring their children up to date with the keyed reconcile: a keyed child
// that moves keeps its control, its focus and its place in the tree, and takes its new place.
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/support/test_builders.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/tree/focus.h"

#include <string>
#include <vector>

namespace {

// An alpha control under key, labelled key followed by mark.
std::unique_ptr<control_builder> keyed_alpha_child(build_counts& counts, const std::string& key,
                                                   const char* mark = "") {
    return with_key(key, std::make_unique<alpha_builder>(counts, key + mark));
}

std::vector<control*> laid_out_children(const linear_container_control& container) {
    std::vector<control*> out;
    for (const SP<control>& c : container.ordered_children())
        out.push_back(c.get());
    return out;
}

TEST(keyed_container_children_test, a_row_keeps_a_keyed_child_that_moves) {
    build_counts counts;
    linear_container_builder first(linear_container_control::row);
    for (const char* key : {"a", "b", "c"})
        first.add(keyed_alpha_child(counts, key));
    first.add(std::make_unique<beta_builder>(counts, "plain"));
    const SP<control> made = first.create();
    auto& row = static_cast<linear_container_control&>(*made);
    const std::vector<control*> before = laid_out_children(row);
    focus(*before[2], &row);

    // c moves to the front, b is dropped; the plain child keeps its (last) place.
    linear_container_builder second(linear_container_control::row);
    second.add(keyed_alpha_child(counts, "c", "'"));
    second.add(keyed_alpha_child(counts, "a", "'"));
    second.add(std::make_unique<beta_builder>(counts, "plain'"));
    ASSERT_TRUE(second.can_update(&row));
    second.update(row);
    const std::vector<control*> after = laid_out_children(row);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[2]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(label_of(after[0]), "c'");
    EXPECT_EQ(label_of(after[2]), "plain'");
    EXPECT_EQ(row.focused_child(), before[2]) << "the moved child stayed in the tree";
    EXPECT_EQ(before[2]->parent(), &row);
    // The plain builder's place held the keyed c, so it made a new control; b and the old plain
    // one went.
    EXPECT_EQ(counts.created, 5);
    EXPECT_EQ(counts.destroyed, 2);
}

TEST(keyed_container_children_test, a_grid_keeps_a_keyed_child_that_moves_and_gives_it_its_new_cell) {
    build_counts counts;
    grid_container_builder first(1, 3);
    for (int32_t column = 0; column < 3; ++column)
        first.add(keyed_alpha_child(counts, std::string(1, char('a' + column))), 0, column);
    const SP<control> made = first.create();
    auto& grid = static_cast<grid_container_control&>(*made);
    control* a = grid.cells()[0].child.get();
    control* c = grid.cells()[2].child.get();
    focus(*c, &grid);

    // a and c change places; b stays and keeps its cell; nothing is rebuilt.
    grid_container_builder second(1, 3);
    second.add(keyed_alpha_child(counts, "c", "'"), 0, 0, grid_alignment::top);
    second.add(keyed_alpha_child(counts, "b", "'"), 0, 1);
    second.add(keyed_alpha_child(counts, "a", "'"), 0, 2);
    ASSERT_TRUE(second.can_update(&grid));
    second.update(grid);
    ASSERT_EQ(grid.cells().size(), 3u);
    EXPECT_EQ(grid.cells()[0].child.get(), c);
    EXPECT_EQ(grid.cells()[0].column, 0);
    EXPECT_EQ(grid.cells()[0].alignment, grid_alignment::top);
    EXPECT_EQ(grid.cells()[2].child.get(), a);
    EXPECT_EQ(grid.cells()[2].column, 2);
    EXPECT_EQ(grid.find_control(0, 0), c);
    EXPECT_EQ(label_of(c), "c'");
    EXPECT_EQ(grid.focused_child(), c) << "the moved child stayed in the tree";
    EXPECT_EQ(counts.created, 3);
    EXPECT_EQ(counts.updated, 3);
    EXPECT_EQ(counts.destroyed, 0);

    // A key that is new in a cell replaces the child there.
    grid_container_builder third(1, 3);
    third.add(keyed_alpha_child(counts, "c"), 0, 0);
    third.add(keyed_alpha_child(counts, "d"), 0, 1);
    third.add(keyed_alpha_child(counts, "a"), 0, 2);
    third.update(grid);
    EXPECT_EQ(label_of(grid.cells()[1].child.get()), "d");
    EXPECT_EQ(grid.cells()[1].child->parent(), &grid);
    EXPECT_EQ(counts.destroyed, 1);
    int children = 0;
    for (control* child = grid.first_child(); child; child = child->next_sibling())
        ++children;
    EXPECT_EQ(children, 3);
}

} // namespace
