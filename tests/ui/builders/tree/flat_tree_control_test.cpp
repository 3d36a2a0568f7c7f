// The flat tree control: row geometry, the "indent" property, disclosure clicks and buttons that
// follow the items' children.
#include "ui/builders/tree/flat_tree_control.h"

#include <gtest/gtest.h>

#include "ui/builders/support/tree_model_support.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_value.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/widgets/scroll/scroll_area_control.h"

namespace {

// Every item shows a 50 x 16 control.
class sized_tree_model : public depth_tree_model {
public:
    SP<control> create_control(int32_t, bool) override {
        SP<control> c(new control);
        c->set_bounds({0, 0, 50, 16});
        return c;
    }
};

// Content whose text starts 6 px in (an icon before it): its anchor point says so.
class inset_control : public control {
public:
    vec2 anchor_point() override { return {6, 12}; }
};

// Every item shows a 50 x 16 control whose text starts 6 px in.
class inset_tree_model : public depth_tree_model {
public:
    SP<control> create_control(int32_t, bool) override {
        SP<control> c(new inset_control);
        c->set_bounds({0, 0, 50, 16});
        return c;
    }
};

class flat_tree_control_test : public testing::Test {
protected:
    void SetUp() override {
        saved_ = ui_control_settings;
        ui_control_settings.animation_enabled = false;
    }
    void TearDown() override {
        window.set_root_control(nullptr);
        ui_control_settings = saved_;
    }

    void open(const std::vector<int32_t>& depths, SP<depth_tree_model> with = nullptr) {
        model = with ? with : SP<depth_tree_model>(new sized_tree_model);
        for (int32_t d : depths)
            model->nodes.push_back({model->next_id++, d});
        tree = new flat_tree_control(model, "flat_tree_control", "flat_tree_row");
        area = new scroll_area_control(tree.get(), tree.get());
        area->show_bars = false;
        window.set_root_control(area.get());
        area->set_bounds({0, 0, 300, 200});
        layout();
    }
    void layout() {
        area->update_layout();
        for (int32_t r = 0; r < tree->slot_count(); ++r)
            if (table_row* row = tree->row_control(r))
                row->update_layout();
    }
    flat_tree_row* row(int32_t r) const { return static_cast<flat_tree_row*>(tree->row_control(r)); }
    std::vector<int32_t> rows() const {
        std::vector<int32_t> items;
        for (int32_t r = 0; r < tree->tree_source().visible_count(); ++r)
            items.push_back(tree->tree_source().item_of_row(r));
        return items;
    }
    void click_button(int32_t r, uint32_t modifiers) {
        flat_disclosure_button_control* b = row(r)->disclosure_button();
        ASSERT_NE(b, nullptr);
        b->on_click()(modifiers, click_source::mouse);
        layout();
    }

    fake_window window;
    SP<depth_tree_model> model;
    SP<flat_tree_control> tree;
    SP<scroll_area_control> area;

private:
    control_settings saved_;
};

TEST_F(flat_tree_control_test, rows_are_indented_per_level_with_the_button_before_the_content) {
    struct geometry_case {
        bool indent_top_level;
        double top_content_x;
        double child_content_x;
        bool top_button_outside;
    };
    // Padding 1 and an indent of 8: level 0 at 1, level 1 at 9; without top-level indentation the
    // child sits where a top-level row would and the top-level button lies left of the row.
    const geometry_case cases[] = {{true, 1, 9, false}, {false, 1, 1, true}};
    for (const geometry_case& c : cases) {
        SCOPED_TRACE(c.indent_top_level);
        open({0, 1, 0});
        tree->set_indent_top_level(c.indent_top_level);
        tree->expand_if_collapsed(0, false);
        layout();
        ASSERT_EQ(rows(), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(row(0)->cell()->bounds().x0, c.top_content_x);
        EXPECT_EQ(row(1)->cell()->bounds().x0, c.child_content_x);
        const rect button = row(0)->disclosure_button()->bounds();
        if (c.top_button_outside)
            EXPECT_EQ(button.x1, 0);
        else
            EXPECT_EQ(button.x1, c.top_content_x - 1);
        EXPECT_EQ(row(0)->disclosure_button()->parent(), row(0));
        EXPECT_EQ(row(1)->disclosure_button()->parent(), nullptr);
        EXPECT_TRUE(row(0)->attributes() & tree_expanded_attribute);
        EXPECT_TRUE(row(0)->attributes() & tree_expandable_attribute);
        EXPECT_FALSE(row(1)->attributes() & tree_expandable_attribute);
    }
}

TEST_F(flat_tree_control_test, content_is_pulled_left_by_its_anchor_so_text_lines_up_with_the_level) {
    open({0, 1}, SP<depth_tree_model>(new inset_tree_model));
    tree->expand_if_collapsed(0, false);
    layout();
    // Padding 1, indent 8, anchor 6: the text of level 1 starts at 9, its control at 3.
    EXPECT_EQ(row(1)->cell()->bounds().x0, 3);
    EXPECT_EQ(row(1)->anchor_point().x, 9);
    EXPECT_EQ(row(1)->anchor_point().y, row(1)->cell()->bounds().y0 + 12);
    EXPECT_EQ(row(0)->disclosure_button()->bounds().x1, 1 - 6 - 1);
    EXPECT_EQ(row(1)->measure({300, 100}).preferred.x, 1 + 1 + 8 - 6 + row(1)->cell()->width());
}

TEST_F(flat_tree_control_test, indent_property_is_scaled) {
    const ui_scale_guard scale(1.5);
    open({0, 1});
    const property* p = find_property(tree->get_class_record(), "indent");
    ASSERT_NE(p, nullptr);
    p->set_value(*tree, to_property_value(int32_t(10)));
    EXPECT_EQ(tree->indent(), 15);
    EXPECT_FALSE(p->is_default(*tree));
}

TEST_F(flat_tree_control_test, disclosure_clicks_toggle_and_alt_expands_the_subtree) {
    // a, b (a), c (b), d (c), e (a), f
    open({0, 1, 2, 3, 1, 0});
    click_button(0, 0);
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 1, 4, 5}));
    click_button(0, 0);
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 5}));
    click_button(0, px_mod_alt);
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    click_button(0, px_mod_alt);
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 5}));
    EXPECT_TRUE(tree->tree_source().expanded().empty());
}

TEST_F(flat_tree_control_test, top_level_button_does_nothing_without_top_level_indentation) {
    open({0, 1, 0});
    tree->set_indent_top_level(false);
    layout();
    click_button(0, 0);
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 2}));
}

TEST_F(flat_tree_control_test, a_row_gaining_its_first_child_gets_its_button_at_the_batch_end) {
    open({0, 0});
    tree->expand_if_collapsed(1, false);
    layout();
    flat_tree_row* second = row(1);
    ASSERT_EQ(second->disclosure_button()->parent(), nullptr);
    expandable_tree_data_source& source = tree->tree_source();
    source.begin_update();
    model->nodes.push_back({model->next_id++, 1});
    source.items_inserted(2, 1, false);
    EXPECT_EQ(second->disclosure_button()->parent(), nullptr);
    source.end_update();
    layout();
    EXPECT_EQ(row(1), second) << "the row was made again";
    EXPECT_EQ(second->disclosure_button()->parent(), second);
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 1, 2}));
}

// A model that can stop knowing how many items follow one: it answers -1 then.
class unsure_tree_model : public sized_tree_model {
public:
    bool unsure = false;
    int32_t descendant_count(int32_t item) override {
        return unsure ? -1 : sized_tree_model::descendant_count(item);
    }
};

// A row's vertical keyframe values, in time order, and how long they run.
std::pair<std::vector<double>, double> vertical_keys(control* c) {
    auto* a = c ? dynamic_cast<position_animation*>(c->find_animation("position.y")) : nullptr;
    if (!a || a->track().keys().empty())
        return {{}, 0};
    std::vector<double> values;
    for (const keyframe& k : a->track().keys())
        values.push_back(k.value);
    return {values, a->track().keys().back().time - a->track().keys().front().time};
}

TEST_F(flat_tree_control_test, an_expanded_rows_subtree_slides_out_from_under_it_and_back) {
    ui_control_settings.animation_enabled = true;
    // a with b, c and d below it, then e.
    open({0, 1, 1, 1, 0});
    ASSERT_EQ(rows(), (std::vector<int32_t>{0, 4}));
    const double h = tree->row_height();
    ASSERT_GT(h, 0);
    flat_tree_row* e_row = row(1);

    tree->expand_if_collapsed(0, true);
    ASSERT_EQ(rows(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tree->expansion().row, -1) << "the record lasts one batch";
    EXPECT_EQ(tree->row_span(0), 3);
    // The three rows of a's span come out as one block whose last row starts where a is, drawn
    // only below a while they move; e makes room below them.
    const std::vector<double> expected_starts{-2 * h, -h, 0};
    for (int32_t r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        const auto [values, duration] = vertical_keys(row(r));
        EXPECT_EQ(values, (std::vector<double>{expected_starts[size_t(r - 1)], r * h}));
        EXPECT_NEAR(duration, 0.15, 1e-9);
        EXPECT_EQ(row(r)->clip_parent(), row(0));
    }
    EXPECT_EQ(row(4), e_row);
    EXPECT_EQ(vertical_keys(e_row).first, (std::vector<double>{h, 4 * h}));

    // Closing a slides the same block back under it, and the rows go once there.
    // Settled: every row at its place.
    for (int32_t r = 0; r <= 4; ++r) {
        row(r)->cancel_animation("position.y");
        row(r)->set_position({0, r * h});
    }
    std::vector<flat_tree_row*> leaving{row(1), row(2), row(3)};
    flat_tree_row* a_row = row(0);
    tree->collapse_if_expanded(0, true);
    ASSERT_EQ(rows(), (std::vector<int32_t>{0, 4}));
    for (size_t k = 0; k < leaving.size(); ++k) {
        SCOPED_TRACE(k);
        const auto [values, duration] = vertical_keys(leaving[k]);
        EXPECT_EQ(values, (std::vector<double>{double(k + 1) * h, double(k) * h - 2 * h}));
        EXPECT_EQ(leaving[k]->clip_parent(), a_row);
        EXPECT_NE(leaving[k]->find_animation("_remove"), nullptr);
    }
    EXPECT_EQ(vertical_keys(e_row).first, (std::vector<double>{4 * h, h}));
}

TEST_F(flat_tree_control_test, row_span_is_the_items_descendants_within_the_made_rows) {
    // a with b and c below it, then d; everything shown.
    open({0, 1, 1, 0});
    tree->expand_if_collapsed(0, false);
    layout();
    ASSERT_EQ(rows(), (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(tree->first_slot_row(), 0);
    ASSERT_GE(tree->slot_count(), 4);
    const struct {
        int32_t row;
        int32_t span;
    } cases[] = {{0, 2}, {1, 0}, {3, 0}, {-1, 0}, {tree->slot_count(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(tree->row_span(c.row), c.span) << "row " << c.row;

    // A subtree taller than the view spans the made rows only.
    std::vector<int32_t> tall{0};
    tall.insert(tall.end(), 100, 1);
    open(tall);
    tree->expand_if_collapsed(0, false);
    layout();
    ASSERT_GT(tree->slot_count(), 1);
    ASSERT_LT(tree->slot_count(), 100);
    EXPECT_EQ(tree->row_span(0), tree->slot_count());
    EXPECT_EQ(tree->row_span(tree->slot_count()), 0) << "past the made rows";

    SP<unsure_tree_model> unsure(new unsure_tree_model);
    open({0, 1}, unsure);
    tree->expand_if_collapsed(0, false);
    layout();
    unsure->unsure = true;
    EXPECT_EQ(tree->row_span(0), 1);
}

} // namespace
