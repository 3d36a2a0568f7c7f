#include "ui/builders/protocol/control_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/tree/basic_container_control.h"
#include "ui/controls/tree/focus.h"

#include <algorithm>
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

namespace {

// A list render as keys ("" for an unkeyed child), and what the next render must keep.
struct reconcile_case {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    // Per child after the render: the place before it whose control it keeps, or -1 for a new one.
    std::vector<int> kept_from;
};

const reconcile_case reconcile_cases[] = {
    {"insert at the front", {"a", "b", "c"}, {"x", "a", "b", "c"}, {-1, 0, 1, 2}},
    {"insert at the back", {"a", "b", "c"}, {"a", "b", "c", "x"}, {0, 1, 2, -1}},
    {"insert in the middle", {"a", "b", "c"}, {"a", "x", "b", "c"}, {0, -1, 1, 2}},
    {"swap two", {"a", "b", "c", "d"}, {"a", "c", "b", "d"}, {0, 2, 1, 3}},
    {"reverse", {"a", "b", "c", "d"}, {"d", "c", "b", "a"}, {3, 2, 1, 0}},
    {"remove at both ends and between", {"a", "b", "c", "d", "e"}, {"b", "d"}, {1, 3}},
    {"move the last to the front", {"a", "b", "c"}, {"c", "a", "b"}, {2, 0, 1}},
    {"from none", {}, {"a", ""}, {-1, -1}},
    {"to none", {"a", ""}, {}, {}},
    // Children sharing a key are taken in order; one left over goes, one more is new.
    {"duplicate keys taken in order", {"a", "a", "b"}, {"b", "a", "a", "a"}, {2, 0, 1, -1}},
    {"duplicate keys dropped from the back", {"a", "a", "a"}, {"a"}, {0}},
    // Unkeyed children go by their place, never to a keyed one's.
    {"unkeyed by place around a keyed move", {"a", "", "b"}, {"b", "", "a"}, {2, 1, 0}},
    {"a keyed place is not taken by an unkeyed builder", {"", "a", ""}, {"", "", "a"}, {0, -1, 1}},
    {"unkeyed shorter", {"", "", ""}, {"", ""}, {0, 1}},
    {"a keyed child is not updated by an unkeyed builder", {"a"}, {""}, {-1}},
    {"an unkeyed child is not updated by a keyed builder", {""}, {"a"}, {-1}},
    {"keys and places mixed", {"", "a", "b", "", "c"}, {"c", "", "b", "", "a", "d"}, {4, -1, 2, 3, 1, -1}},
};

TEST(reconcile_children_test, keeps_each_keyed_control_across_moves_inserts_and_removals) {
    for (const reconcile_case& c : reconcile_cases) {
        SCOPED_TRACE(c.name);
        build_counts counts;
        SP<control> row(new basic_container_control);
        builder_list first = list_of(counts, c.before);
        reconcile_children(*row, first);
        const std::vector<control*> before = children_of(*row);
        ASSERT_EQ(before.size(), c.before.size());
        // The focus rides on the last child before; it stays with it when its control is kept.
        if (!before.empty())
            focus(*before.back(), row.get());

        builder_list second = list_of(counts, c.after, "'");
        reconcile_children(*row, second);
        const std::vector<control*> after = children_of(*row);
        ASSERT_EQ(after.size(), c.after.size());
        int made = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(label_of(after[i]), (c.after[i].empty() ? std::string("plain") : c.after[i]) + "'");
            EXPECT_EQ(after[i]->key().empty(), c.after[i].empty());
            if (c.kept_from[i] >= 0)
                EXPECT_EQ(after[i], before[size_t(c.kept_from[i])]);
            else
                ++made;
        }
        EXPECT_EQ(counts.created, int(c.before.size()) + made);
        EXPECT_EQ(counts.destroyed, int(c.before.size() + made - c.after.size()));
        const auto kept_last = std::find(c.kept_from.begin(), c.kept_from.end(), int(before.size()) - 1);
        if (!before.empty() && kept_last != c.kept_from.end())
            EXPECT_EQ(row->focused_child(), before.back());
    }
}

// Each builder is asked about one control at most, however the keyed children moved: a reversed
// list of thousands costs as many questions as children, not their square.
TEST(reconcile_children_test, asks_each_builder_about_one_control) {
    build_counts counts;
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i)
        keys.push_back("k" + std::to_string(i));
    SP<control> row(new basic_container_control);
    builder_list first = list_of(counts, keys);
    reconcile_children(*row, first);
    const std::vector<control*> before = children_of(*row);

    std::reverse(keys.begin(), keys.end());
    keys.insert(keys.begin() + 1000, "new");
    counts.asked = 0;
    builder_list second = list_of(counts, keys, "'");
    reconcile_children(*row, second);
    EXPECT_EQ(counts.asked, 2000);
    EXPECT_EQ(counts.created, 2001);
    const std::vector<control*> after = children_of(*row);
    ASSERT_EQ(after.size(), 2001u);
    EXPECT_EQ(after.front(), before.back());
    EXPECT_EQ(after.back(), before.front());
}

} // namespace
