// The single-child container: measures as its first child, gives it the whole rectangle and passes
// measure changes up.
#include "ui/controls/tree/basic_container_control.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/controls/support/probe_control.h"

namespace {

// The three pairs are minimum, maximum and preferred size, in that order, with six different
// numbers so that a swapped field shows.
class fixed_size_control : public probe_control {
public:
    measure_result measure(vec2) override { return {{1, 2}, {30, 40}, {10, 20}}; }
};

} // namespace

TEST(basic_container, measures_as_its_first_child_and_gives_it_the_whole_rectangle) {
    SP<probe_control> outer(new probe_control);
    SP<basic_container_control> container(new basic_container_control);
    outer->add_child(container.get());

    // Without a child the preferred size is zero and the maximum unbounded.
    const measure_result empty = container->measure({100, 100});
    EXPECT_EQ(empty.preferred.x, 0);
    EXPECT_TRUE(std::isinf(empty.maximum.x));
    EXPECT_FALSE(container->needs_own_paint_scope());

    SP<fixed_size_control> child(new fixed_size_control);
    container->add_child(child.get());
    EXPECT_TRUE(container->layout_dirty());
    // The new child is reported through the container to outer.
    EXPECT_EQ(outer->measure_changes, 1);
    const measure_result m = container->measure({100, 100});
    EXPECT_EQ(m.preferred.y, 20);
    EXPECT_EQ(m.maximum.x, 30);

    container->set_bounds({5, 5, 55, 35});
    outer->update_layout();
    // The child's rectangle starts at 0,0 in the container's own space, 55-5 by 35-5, even though
    // 50 exceeds its maximum width of 30.
    EXPECT_TRUE(child->bounds() == (rect{0, 0, 50, 30}));

    container->child_measure_changed(child.get());
    EXPECT_EQ(outer->measure_changes, 2);
    EXPECT_EQ(&container->get_class_record(), &control::class_record());
}
