#include "ui/builders/protocol/control_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/tree/basic_container_control.h"
#include "ui/controls/tree/focus.h"

#include <string>
#include <vector>

namespace {

TEST(control_builder_test, single_child_of_another_class_is_replaced_and_focused) {
    build_counts counts;
    basic_container_builder first(std::make_unique<alpha_builder>(counts, "a"));
    SP<control> container(first.create());
    control* old_child = container->first_child();
    ASSERT_NE(old_child, nullptr);
    EXPECT_EQ(container->focused_child(), old_child);

    // Same class: the child stays and is updated in place.
    basic_container_builder same(std::make_unique<alpha_builder>(counts, "a2"));
    ASSERT_TRUE(same.can_update(container.get()));
    same.update(*container);
    EXPECT_EQ(container->first_child(), old_child);
    EXPECT_EQ(label_of(old_child), "a2");
    EXPECT_EQ(counts.destroyed, 0);

    basic_container_builder other(std::make_unique<beta_builder>(counts, "b"));
    other.update(*container);
    control* new_child = container->first_child();
    EXPECT_NE(dynamic_cast<beta_control*>(new_child), nullptr);
    EXPECT_EQ(new_child->next_sibling(), nullptr);
    EXPECT_EQ(container->focused_child(), new_child);
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(control_builder_test, container_builder_takes_only_container_controls) {
    build_counts counts;
    basic_container_builder builder(std::make_unique<alpha_builder>(counts));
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
    EXPECT_EQ(create_or_update_child(&alpha, existing.get()), existing);
    EXPECT_EQ(label_of(existing.get()), "new");

    SP<control> made(create_or_update_child(&beta, existing.get()));
    EXPECT_NE(dynamic_cast<beta_control*>(made.get()), nullptr);
    SP<control> fresh(create_or_update_child(&alpha, nullptr));
    EXPECT_NE(dynamic_cast<alpha_control*>(fresh.get()), nullptr);
    EXPECT_EQ(counts.created, 2);
}

} // namespace

// The children of a keyed list, as labels in order, and the controls themselves.
std::vector<std::string> labels_of(control& container) {
    std::vector<std::string> out;
    for (control* c = container.first_child(); c; c = c->next_sibling())
        out.push_back(label_of(c));
    return out;
}

std::vector<control*> children_of(control& container) {
    std::vector<control*> out;
    for (control* c = container.first_child(); c; c = c->next_sibling())
        out.push_back(c);
    return out;
}

// Keyed builders labelled "<key>" (or "<key>'" on a later render), with unkeyed ones between.
builder_list list_of(build_counts& counts, const std::vector<std::string>& keys, const char* mark = "") {
    builder_list list;
    for (const std::string& key : keys) {
        if (key.empty())
            list.push_back(std::make_unique<beta_builder>(counts, std::string("plain") + mark));
        else
            list.push_back(with_key(key, std::make_unique<alpha_builder>(counts, key + mark)));
    }
    return list;
}

TEST(reconcile_children_test, keyed_children_follow_inserts_moves_and_removals) {
    build_counts counts;
    SP<control> row(new basic_container_control);
    builder_list first = list_of(counts, {"a", "b", "c"});
    reconcile_children(*row, first);
    ASSERT_EQ(labels_of(*row), (std::vector<std::string>{"a", "b", "c"}));
    const std::vector<control*> before = children_of(*row);
    // The focus on a child that moves stays with it.
    focus(*before[2], row.get());

    // c moves to the front, d is inserted between, b is removed.
    builder_list second = list_of(counts, {"c", "a", "d"}, "'");
    reconcile_children(*row, second);
    EXPECT_EQ(labels_of(*row), (std::vector<std::string>{"c'", "a'", "d'"}));
    const std::vector<control*> after = children_of(*row);
    EXPECT_EQ(after[0], before[2]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(row->focused_child(), before[2]);
    EXPECT_EQ(counts.created, 4);
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.destroyed, 1);

    // Everything removed.
    builder_list none;
    reconcile_children(*row, none);
    EXPECT_EQ(row->first_child(), nullptr);
    EXPECT_EQ(counts.destroyed, 4);
}

TEST(reconcile_children_test, unkeyed_children_match_by_position_and_keys_are_never_taken_by_position) {
    build_counts counts;
    SP<control> row(new basic_container_control);
    builder_list first = list_of(counts, {"", "a", ""});
    reconcile_children(*row, first);
    const std::vector<control*> before = children_of(*row);

    // The keyed child moves to the end; the plain ones keep their places and their controls.
    builder_list second = list_of(counts, {"", "", "a"}, "'");
    reconcile_children(*row, second);
    const std::vector<control*> after = children_of(*row);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[1]);
    EXPECT_EQ(labels_of(*row), (std::vector<std::string>{"plain'", "plain'", "a'"}));
    // The second plain builder's place held the keyed child, so it made a new control, and the
    // plain child at the third place went.
    EXPECT_EQ(counts.created, 4);
    EXPECT_EQ(counts.destroyed, 1);
}
