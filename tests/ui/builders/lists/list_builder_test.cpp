// The list builder: rows made once and updated in place, replaced when their builder cannot update
// them, the count kept to the builder's, and the first row's focus link.
#include "ui/builders/lists/list_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/fake_window.h"
#include "ui/widgets/list/list_control.h"

namespace {

class list_builder_test : public testing::Test {
protected:
    // Rows below `betas` are beta rows, the others alpha rows labelled "<prefix><row>"; asking for a
    // row at or past `count` fails the test.
    list_row_function rows(uint64_t count, std::string prefix, uint64_t betas = 0) {
        // The function makes a new builder per call and labels it by the row's current index, so a
        // label shows which row a control was last updated for.
        return [this, count, prefix, betas](uint64_t row) -> std::unique_ptr<control_builder> {
            EXPECT_LT(row, count) << "row function asked for a row it does not have";
            const std::string label = prefix + std::to_string(row);
            if (row < betas)
                return std::make_unique<beta_builder>(counts, label);
            return std::make_unique<alpha_builder>(counts, label);
        };
    }
    SP<list_control> make(list_builder& b) {
        SP<control> c = b.create();
        // The list is the window's root for the test; TearDown detaches it before the window goes.
        window.set_root_control(c.get());
        return SP<list_control>(static_cast<list_control*>(c.get()));
    }
    void TearDown() override { window.set_root_control(nullptr); }

    // Each item wraps its row's content, so the item can stay while the content is replaced.
    std::string label(list_control& list, size_t row) { return label_of(list.items()[row]->content()); }

    build_counts counts;
    fake_window window;
};

TEST_F(list_builder_test, update_keeps_rows_and_replaces_only_those_of_another_class) {
    list_builder first(3, rows(3, "a"));
    SP<list_control> list = make(first);
    ASSERT_EQ(list->items().size(), 3u);
    EXPECT_EQ(counts.created, 3);
    EXPECT_EQ(list->focused_child(), list->items()[0].get());
    control* kept = list->items()[2]->content();

    list_builder second(3, rows(3, "b", 1));
    second.update(*list);
    // Row 0 turns from alpha to beta, which costs one creation and one destruction; rows 1 and 2
    // are updated, hence 3 + 1 created.
    EXPECT_EQ(counts.created, 4);
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(list->items()[2]->content(), kept);
    EXPECT_EQ(label(*list, 0), "b0");
    // The replaced content must be linked as its item's focused child again, or focus would not
    // reach it.
    EXPECT_EQ(list->items()[0]->focused_child(), list->items()[0]->content());
    EXPECT_EQ(label(*list, 2), "b2");
}

TEST_F(list_builder_test, changes_insert_and_remove_rows_and_new_rows_are_made_once) {
    list_builder first(4, rows(4, "a"));
    SP<list_control> list = make(first);
    // The change reads: at row 1, remove one and insert two, so 4 - 1 + 2 = 5 rows. Old rows 2 and
    // 3 move to 3 and 4.
    list_builder second(5, rows(5, "b"), {{1, 1, 2, row_animation::animated}});
    second.update(*list);
    ASSERT_EQ(list->items().size(), 5u);
    // Old rows 0, 2, 3 updated; two new rows made.
    EXPECT_EQ(counts.created, 6);
    EXPECT_EQ(counts.updated, 3);
    // Only old row 1 goes; the shifted rows keep their controls.
    EXPECT_EQ(counts.destroyed, 1);
    for (size_t row = 0; row < 5; ++row)
        EXPECT_EQ(label(*list, row), "b" + std::to_string(row));
}

TEST_F(list_builder_test, forgotten_changes_reset_the_count_so_rows_past_it_are_never_asked_for) {
    list_builder first(6, rows(6, "a"));
    SP<list_control> list = make(first);
    // The count falls from 6 to 2 without a change entry. The list must adopt the new count before
    // it asks for rows, since rows() fails the test for row 2 and beyond.
    list_builder fewer(2, rows(2, "b"));
    fewer.update(*list);
    EXPECT_EQ(list->items().size(), 2u);
    list_builder more(4, rows(4, "c"));
    more.update(*list);
    ASSERT_EQ(list->items().size(), 4u);
    EXPECT_EQ(label(*list, 3), "c3");
}

TEST_F(list_builder_test, empty_list_gaining_rows_links_its_first_row_and_copies_callbacks) {
    list_builder first(0, rows(0, "a"));
    SP<list_control> list = make(first);
    EXPECT_EQ(list->focused_child(), nullptr);
    int entered = 0;
    // The entry describes two rows inserted at 0 with none removed, which matches the growth from
    // 0 to 2.
    list_builder second(2, rows(2, "b"), {{0, 0, 2, row_animation::none}});
    // Set only on the second builder, so the callback can reach the existing list through update()
    // alone.
    second.on_enter = [&] { ++entered; };
    second.update(*list);
    EXPECT_EQ(list->focused_child(), list->items()[0].get());
    list->mouse_enter();
    EXPECT_EQ(entered, 1);
}

TEST_F(list_builder_test, append_only_grows_at_the_end) {
    list_builder first(10, rows(10, "a"), {}, true);
    SP<list_control> list = make(first);
    // The entry claims three rows removed at 0, which would leave 7 of the 10. An append-only list
    // goes by the count instead and adds 5 rows at the end.
    list_builder second(15, rows(15, "b"), {{0, 3, 0, row_animation::animated}}, true);
    second.update(*list);
    ASSERT_EQ(list->items().size(), 15u);
    EXPECT_EQ(label(*list, 0), "b0");
    EXPECT_EQ(label(*list, 14), "b14");
}

} // namespace
