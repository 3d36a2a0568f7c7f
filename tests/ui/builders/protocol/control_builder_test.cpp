#include "ui/builders/protocol/control_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/tree/basic_container_control.h"

namespace {

TEST(control_builder_test, single_child_of_another_class_is_replaced_and_focused) {
    build_counts counts;
    basic_container_builder first(new alpha_builder(counts, "a"));
    SP<control> container(first.create());
    control* old_child = container->first_child();
    ASSERT_NE(old_child, nullptr);
    EXPECT_EQ(container->focused_child(), old_child);

    // Same class: the child stays and is updated in place.
    basic_container_builder same(new alpha_builder(counts, "a2"));
    ASSERT_TRUE(same.can_update(container.get()));
    same.update(*container);
    EXPECT_EQ(container->first_child(), old_child);
    EXPECT_EQ(label_of(old_child), "a2");
    EXPECT_EQ(counts.destroyed, 0);

    basic_container_builder other(new beta_builder(counts, "b"));
    other.update(*container);
    control* new_child = container->first_child();
    EXPECT_NE(dynamic_cast<beta_control*>(new_child), nullptr);
    EXPECT_EQ(new_child->next_sibling(), nullptr);
    EXPECT_EQ(container->focused_child(), new_child);
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(control_builder_test, container_builder_takes_only_container_controls) {
    build_counts counts;
    basic_container_builder builder(new alpha_builder(counts));
    SP<control> plain(new alpha_control(counts, ""));
    SP<control> container(new basic_container_control);
    EXPECT_FALSE(builder.can_update(nullptr));
    EXPECT_FALSE(builder.can_update(plain.get()));
    EXPECT_TRUE(builder.can_update(container.get()));
    // An empty container gets its child on update.
    builder.update(*container);
    EXPECT_NE(container->first_child(), nullptr);
    EXPECT_EQ(container->focused_child(), container->first_child());
}

TEST(control_builder_test, visibility_values) {
    struct row {
        bool visible_before;
        int32_t visibility;
        bool visible_after;
    };
    const row rows[] = {
        {false, 0, false}, {true, 0, true},   {false, 1, true}, {true, 1, true},
        {true, 2, false},  {false, 2, false}, {true, 7, false}, {true, -1, false},
    };
    for (const row& r : rows) {
        build_counts counts;
        SP<control> c(new alpha_control(counts, ""));
        c->set_visible(r.visible_before);
        alpha_builder builder(counts);
        builder.visibility = r.visibility;
        builder.update(*c);
        EXPECT_EQ(c->visible(), r.visible_after) << r.visible_before << " " << r.visibility;
    }
}

TEST(control_builder_test, builder_without_class_clears_the_class) {
    static const char* const themed = "alpha_control special";
    build_counts counts;
    alpha_builder with_class(counts);
    with_class.theme_class = themed;
    SP<control> c(with_class.create());
    EXPECT_EQ(c->class_text(), themed);

    alpha_builder without(counts);
    without.update(*c);
    EXPECT_EQ(c->class_text(), nullptr);
}

TEST(control_builder_test, part_rule) {
    build_counts counts;
    SP<control> existing(new alpha_control(counts, "old"));
    alpha_builder alpha(counts, "new");
    beta_builder beta(counts, "b");

    EXPECT_EQ(create_or_update_child(nullptr, existing.get()), nullptr);
    EXPECT_EQ(create_or_update_child(&alpha, existing.get()), existing.get());
    EXPECT_EQ(label_of(existing.get()), "new");

    SP<control> made(create_or_update_child(&beta, existing.get()));
    EXPECT_NE(dynamic_cast<beta_control*>(made.get()), nullptr);
    SP<control> fresh(create_or_update_child(&alpha, nullptr));
    EXPECT_NE(dynamic_cast<alpha_control*>(fresh.get()), nullptr);
    EXPECT_EQ(counts.created, 2);
}

} // namespace
