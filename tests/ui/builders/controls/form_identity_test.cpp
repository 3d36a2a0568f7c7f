// A form of buttons, labels, a grid, a scroll area and rows rendered again and again with changing
// texts keeps every control and the focus; a child of another kind is replaced alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/tree/focus.h"

namespace {

// Every control of the subtree, parents first.
std::vector<control*> controls_of(control& root) {
    // The order is fixed: a control, then each child's whole subtree from first to last. Two lists
    // are equal only if the same control objects sit in the same order. The pointers own nothing
    // and go stale when a control is destroyed.
    std::vector<control*> out{&root};
    for (control* c = root.first_child(); c; c = c->next_sibling()) {
        const std::vector<control*> below = controls_of(*c);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// The deepest control of the focus chain under root.
control* focus_leaf(control& root) {
    control* c = &root;
    // Stops at the first control without a focused child, which is root itself when nothing below
    // it has the focus.
    while (c->focused_child())
        c = c->focused_child();
    return c;
}

// Builds a new builder tree for each render. The number goes into every text, so each pass has
// something to change, and beta_in_row alters the kind of one child and nothing else.
std::unique_ptr<control_builder> form(int render, build_counts& counts, bool beta_in_row = false) {
    const std::string n = std::to_string(render);
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->add(std::make_unique<button_builder>("Fetch " + n, [] {}));
    row->add_expanding(std::make_unique<label_builder>("status " + n));
    if (beta_in_row)
        row->add(std::make_unique<beta_builder>(counts, "field " + n));
    else
        row->add(std::make_unique<alpha_builder>(counts, "field " + n));
    // Counts from 0, so this is the field after the button and the label. With the column's index
    // 0 choosing the row, the focus chain from the area ends at the field.
    row->focus_index = 2;

    auto grid = std::make_unique<grid_container_builder>(2, 2);
    grid->add(std::make_unique<label_builder>("Name " + n), 0, 0);
    grid->add(std::make_unique<header_label_builder>("Value " + n), 0, 1);
    grid->add(std::make_unique<button_builder>("Apply " + n, [] {}), 1, 0);
    grid->add(std::make_unique<label_builder>("x" + n), 1, 1);

    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->add(std::move(row));
    column->add_expanding(std::move(grid));
    column->focus_index = 0;
    auto area = std::make_unique<scroll_area_builder>(std::move(column));
    return area;
}

TEST(form_identity, renders_with_new_texts_keep_every_control_and_the_focus) {
    build_counts counts;
    const SP<control> root = form(0, counts)->create();
    const std::vector<control*> before = controls_of(*root);
    control* focused = focus_leaf(*root);
    ASSERT_NE(dynamic_cast<alpha_control*>(focused), nullptr) << "the row's focus index reaches the field";
    for (int render = 1; render <= 3; ++render) {
        SCOPED_TRACE(render);
        auto b = form(render, counts);
        ASSERT_TRUE(b->can_update(root.get()));
        // Fresh builders meet the old controls, so the pointer list and the focused leaf must both
        // come out unchanged while the field's label follows the render number.
        b->update(*root);
        EXPECT_EQ(controls_of(*root), before);
        EXPECT_EQ(focus_leaf(*root), focused);
        EXPECT_EQ(label_of(focused), "field " + std::to_string(render));
    }
    // Four forms were built, renders 0 to 3, each with an alpha builder, yet only the first one
    // made a control.
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.destroyed, 0);
}

TEST(form_identity, a_child_of_another_kind_is_replaced_alone) {
    build_counts counts;
    const SP<control> root = form(0, counts)->create();
    std::vector<control*> before = controls_of(*root);
    // The update below destroys this field. Its address is used only for comparison afterwards and
    // must not be followed.
    control* old_field = focus_leaf(*root);
    form(1, counts, true)->update(*root);
    std::vector<control*> after = controls_of(*root);
    // Equal sizes make the comparison by index meaningful: swapping a single leaf keeps the other
    // positions in the list as they were.
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            ++changed;
            EXPECT_EQ(before[i], old_field);
            EXPECT_NE(dynamic_cast<beta_control*>(after[i]), nullptr);
        }
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(counts.destroyed, 1);
}

} // namespace
