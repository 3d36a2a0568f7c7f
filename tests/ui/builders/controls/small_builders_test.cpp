// Icons with tool tips, icon labels, labels cut at their button, link labels and tabs that scroll
// into view when they become selected.
#include "ui/builders/controls/icon_builders.h"

#include <gtest/gtest.h>

#include "render/support/text_font_support.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/builders/support/sized_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/buttons/link_label_control.h"
#include "ui/widgets/buttons/split_button_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"

namespace {

// The fonts are set once for the whole suite; each test builds its own controls and shares nothing
// else through the fixture.
class small_builders_test : public testing::Test {
protected:
    // Labels measure in the render tests' DejaVu faces.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// Makes a child of a known size, so the expected bounds follow from plain arithmetic. The caller's
// builder takes ownership.
std::unique_ptr<control_builder> sized_child(vec2 size) {
    return std::make_unique<sized_builder>(size);
}

TEST_F(small_builders_test, icon_label_places_the_label_after_a_shown_icon) {
    struct icon_case {
        bool with_icon;
        bool show_icon;
        vec2 size;
        double label_x;
    };
    // Icon 16 x 20, label 50 x 12.
    const icon_case cases[] = {
        {true, true, {66, 20}, 16},
        {true, false, {50, 20}, 0},
        {false, true, {50, 12}, 0},
    };
    for (const icon_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.with_icon << c.show_icon);
        // A null icon builder stands for a label without an icon; the made control's icon() is
        // then null too, hence the check further down.
        icon_label_builder b(c.with_icon ? sized_child({16, 20}) : nullptr, sized_child({50, 12}),
                             c.show_icon);
        SP<control> made = b.create();
        auto& pair = static_cast<icon_label_control&>(*made);
        // A shown icon adds its width, 16 + 50 = 66. A hidden one adds no width but still counts
        // for the height, so the pair stays 20 high rather than 12.
        EXPECT_EQ(pair.measure({500, 500}).preferred, c.size);
        pair.set_bounds({0, 0, c.size.x, 24});
        pair.update_layout();
        // In a row 24 high the 12 high label is centred at (24 - 12) / 2 = 6, and its x is the
        // icon's width only while the icon is shown.
        EXPECT_EQ(pair.label()->bounds(), (rect{c.label_x, 6, c.label_x + 50, 18}));
        if (pair.icon()) {
            EXPECT_EQ(pair.icon()->visible(), c.show_icon);
            // A hidden icon is still laid out at its usual place, centred at (24 - 20) / 2 = 2;
            // only its visibility differs.
            EXPECT_EQ(pair.icon()->bounds(), (rect{0, 2, 16, 22}));
        }
    }
}

TEST_F(small_builders_test, label_is_centred_across_the_row_and_cut_at_the_button) {
    struct cut_case {
        double label_width;
        rect expected;
    };
    // Row 200 x 20, button 30 x 10: the label's frame is 30..170.
    const cut_case cases[] = {{60, {70, 5, 130, 15}}, {180, {10, 5, 170, 15}}};
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.label_width);
        label_with_button_container_builder b(sized_child({c.label_width, 10}), sized_child({30, 10}));
        SP<control> made = b.create();
        auto& row = static_cast<label_with_button_container_control&>(*made);
        row.set_bounds({0, 0, 200, 20});
        row.update_layout();
        EXPECT_EQ(row.button()->bounds(), (rect{170, 5, 200, 15}));
        EXPECT_EQ(row.label()->bounds(), c.expected);
        // The row asks for the full width offered, whether its children need 90 or 210 together,
        // and for the height of its tallest child.
        EXPECT_EQ(row.measure({200, 100}).preferred, (vec2{200, 10}));
    }
}

TEST_F(small_builders_test, icon_shows_its_tool_tip_only_with_text) {
    icon_builder b("loading", "Loading history");
    SP<control> made = b.create();
    EXPECT_TRUE(made->has_tool_tip({0, 0}));
    EXPECT_STREQ(made->class_text(), "loading");
    icon_builder quiet("loading", "");
    // The second builder is applied to the control the first one made, so this shows that an empty
    // text clears an existing tool tip, not just that none is set on creation.
    ASSERT_TRUE(quiet.can_update(made.get()));
    quiet.update(*made);
    EXPECT_FALSE(made->has_tool_tip({0, 0}));
}

TEST_F(small_builders_test, link_label_takes_text_action_and_tool_tip) {
    int clicks = 0;
    link_label_builder b("Open", [&] { ++clicks; });
    // The tool tip is a field of the builder, so it has to be set before create to reach the link.
    b.tool_tip = "Open the file";
    SP<control> made = b.create();
    auto& link = static_cast<link_label_control&>(*made);
    EXPECT_EQ(link.text(), "Open");
    EXPECT_EQ(link.tool_tip(), "Open the file");
    ASSERT_TRUE(link.on_click);
    link.on_click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(small_builders_test, a_tab_scrolls_into_view_only_when_it_becomes_selected) {
    fake_window window;
    // The strip is 1000 wide but seen through an area 200 wide, which leaves 800 units to scroll.
    const SP<fake_scroll_target> strip(new fake_scroll_target({1000, 30}));
    const SP<scroll_area_control> area(new scroll_area_control(strip.get(), strip.get()));
    area->show_bars = false;
    window.set_root_control(area.get());
    area->set_bounds({0, 0, 200, 30});
    area->update_layout();
    tab_builder b("main", [] {});
    SP<control> made = b.create();
    // The tab goes onto the strip before it becomes selected, so that the update has a scroll area
    // to move.
    strip->add_child(made.get());
    made->set_bounds({600, 0, 680, 30});
    EXPECT_EQ(area->scroll_offset(true).x, 0);
    b.selected = true;
    b.update(*made);
    EXPECT_TRUE(made->attributes() & theme_attribute::selected);
    const double revealed = area->scroll_offset(false).x;
    // Bringing only the tab's right edge into view would need 680 - 200 = 480. With the 48 units
    // beyond it the offset is 528, so the limit of 500 tells the two apart.
    EXPECT_GT(revealed, 500) << "the tab and 48 units beyond it come into view";
    // Going back to the start makes a second scroll visible: without it the offset would be
    // unchanged either way.
    area->scroll_to({0, 0}, false, true);
    b.update(*made);
    EXPECT_EQ(area->scroll_offset(false).x, 0) << "already selected: no second scroll";
    // Selected and left_of_selected are separate attribute bits; one update has to clear the first
    // and set the second.
    b.left_of_selected = true;
    b.selected = false;
    b.update(*made);
    EXPECT_FALSE(made->attributes() & theme_attribute::selected);
    EXPECT_TRUE(made->attributes() & theme_attribute::left_of_selected);
    window.set_root_control(nullptr);
}

TEST_F(small_builders_test, a_tab_without_a_menu_name_has_no_right_click_menu) {
    tab_builder b("main", [] {});
    b.menus = reinterpret_cast<resource_loader*>(&b); // never read without a menu name
    SP<control> made = b.create();
    // The loader pointer is set, so the missing menu name alone is what leaves the handler unset.
    EXPECT_FALSE(static_cast<button_control&>(*made).on_secondary_click);
    b.menu_name = "Tab Context.velvane-menu";
    b.update(*made);
    EXPECT_TRUE(static_cast<button_control&>(*made).on_secondary_click);
    // Clearing the name must also remove the handler from the existing button, or a reused tab
    // would keep the menu of its former state.
    b.menu_name = nullptr;
    b.update(*made);
    EXPECT_FALSE(static_cast<button_control&>(*made).on_secondary_click);
}

TEST_F(small_builders_test, split_button_minimum_width_widens_the_main_part) {
    const SP<split_button_control> split(new split_button_control);
    const SP<control> main_part(new sized_control({40, 20}, {40, 20}));
    const SP<control> side_part(new sized_control({16, 18}, {16, 18}));
    split->set_main_part(main_part.get());
    split->set_side_part(side_part.get());
    // The parts sit side by side: widths add up to 40 + 16 = 56, and the height is the larger of
    // 20 and 18.
    EXPECT_EQ(split->measure({500, 500}).minimum, (vec2{56, 20}));
    split->set_min_size({90, 10});
    // The minimum size is a floor for each axis separately: 90 replaces 56, but 10 is below the 20
    // the parts need.
    EXPECT_EQ(split->measure({500, 500}).minimum, (vec2{90, 20}));
    split->set_bounds({0, 0, 90, 20});
    split->update_layout();
    // The side part keeps its width of 16 and the main part takes the rest, 90 - 16 = 74. Both are
    // stretched to the full height of 20.
    EXPECT_EQ(main_part->bounds(), (rect{0, 0, 74, 20}));
    EXPECT_EQ(side_part->bounds(), (rect{74, 0, 90, 20}));
}

TEST_F(small_builders_test, linear_container_builder_removes_surplus_children_from_the_end) {
    // Declared before the row because the controls report their destruction here, so the counts
    // must outlive them.
    build_counts counts;
    linear_container_builder three(linear_container_control::row);
    for (const char* label : {"a", "b", "c"})
        three.add(std::make_unique<alpha_builder>(counts, label));
    SP<control> made = three.create();
    auto& row = static_cast<linear_container_control&>(*made);
    // A plain pointer records which control came first without keeping it alive.
    control* first = row.ordered_children().front().get();
    linear_container_builder one(linear_container_control::row);
    one.add(std::make_unique<alpha_builder>(counts, "a2"));
    ASSERT_TRUE(one.can_update(made.get()));
    // Children are matched by position: the first is updated in place from "a" to "a2", while "b"
    // and "c" have no builder left and are destroyed.
    one.update(row);
    ASSERT_EQ(row.ordered_children().size(), 1u);
    EXPECT_EQ(row.ordered_children().front().get(), first);
    EXPECT_EQ(label_of(first), "a2");
    EXPECT_EQ(counts.destroyed, 2);
}

} // namespace
