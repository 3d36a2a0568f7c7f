// The everyday builders as tables of (control before, builder, control after): button labels and
// attribute masks, labels' masks, toggles, split buttons, progress, check boxes, grids and scroll
// areas with their parts.
#include "platform/px_event.h"
#include "ui/builders/controls/button_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/builders/menus/split_button_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/buttons/split_button_control.h"
#include "ui/widgets/labels/header_label_control.h"
#include "ui/widgets/labels/label_with_border_control.h"
#include "ui/widgets/progress/progress_bar_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

namespace {

using namespace theme_attribute;

// Gives null both for a button without a child and for one whose first child is something else,
// such as an icon.
label_control* label_of_button(control& button) {
    return dynamic_cast<label_control*>(button.first_child());
}

TEST(button_builder, label_rules_and_attribute_masks) {
    // A null label and an empty one are different states: null means the button has no child,
    // while "" means a label control is there with no text in it.
    struct row {
        const char* name;
        const char* label_before; // null: the button has no label
        uint64_t attributes_before;
        const char* text;
        uint64_t keep_out;
        uint64_t add;
        const char* label_after; // null: still no label
        uint64_t attributes_after;
    };
    // The masks combine as (before without keep_out) plus add. Hover, selected and checked with
    // selected kept out leave hover and checked; when selected is in both masks it is cleared and
    // then set again, so it ends up set.
    const row rows[] = {
        {"empty text adds no label", nullptr, 0, "", 0, 0, nullptr, 0},
        {"empty text empties a label", "Fetch", 0, "", 0, 0, "", 0},
        {"text makes a label", nullptr, 0, "Push", 0, 0, "Push", 0},
        {"text replaces the label", "Fetch", 0, "Pull", 0, 0, "Pull", 0},
        {"keep-out clears only its bits", nullptr, hover | selected | checked, "", selected, 0, nullptr,
         hover | checked},
        {"add sets bits, others stay", nullptr, hover, "", 0, highlighted, nullptr, hover | highlighted},
        {"add wins over keep-out", nullptr, selected, "", selected, selected, nullptr, selected},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        SP<button_control> button(new button_control);
        if (r.label_before)
            button->set_label(r.label_before);
        // The label and mask are put on the button before the builder runs, so each row starts
        // from its own state and not from what an earlier row left.
        button->set_attribute_mask(r.attributes_before, false);
        button_builder b(std::string(r.text), [] {});
        b.keep_out_attributes = r.keep_out;
        b.add_attributes = r.add;
        ASSERT_TRUE(b.can_update(button.get()));
        b.update(*button);
        if (r.label_after) {
            ASSERT_NE(label_of_button(*button), nullptr);
            EXPECT_EQ(label_of_button(*button)->text(), r.label_after);
        } else {
            // Looks at the child itself, because label_of_button would also answer null for a
            // child that is not a label.
            EXPECT_EQ(button->first_child(), nullptr);
        }
        EXPECT_EQ(button->attributes(), r.attributes_after);
    }
}

TEST(button_builder, installs_the_click_clears_the_secondary_click_and_copies_the_rest) {
    SP<button_control> button(new button_control);
    // The builder below names no secondary click, and update must then empty this callback instead
    // of leaving the old one behind.
    button->on_secondary_click = [](vec2) {};
    button->clear_pressed_after_click = true;
    // Starts at a value the click does not report, so a 0 afterwards proves that the callback ran.
    uint32_t seen_modifiers = 99;
    button_builder b(std::string("Go"),
                     [&](uint32_t modifiers, click_source) { seen_modifiers = modifiers; });
    b.tool_tip = "Runs it";
    b.command_name = "fetch";
    // Turns off the flag that was set to true on the button above, which shows that update writes
    // the flag even when its value is 0.
    b.release_after_click = 0;
    b.update(*button);
    // A click made by code carries no modifier keys, so the callback hears 0.
    button->click();
    EXPECT_EQ(seen_modifiers, 0u);
    EXPECT_FALSE(button->on_secondary_click);
    EXPECT_EQ(button->tool_tip, "Runs it");
    EXPECT_EQ(button->tool_tip_command, std::optional<std::string>("fetch"));
    EXPECT_FALSE(button->clear_pressed_after_click);
}

TEST(icon_button_builder, a_click_callback_hears_the_modifier_keys) {
    uint32_t seen_modifiers = 0;
    icon_button_builder b("icon_visible",
                          [&](uint32_t modifiers, click_source) { seen_modifiers = modifiers; });
    const SP<control> made = b.create();
    auto& button = static_cast<button_control&>(*made);
    // Calls the installed callback directly, since click() without arguments could not hand over a
    // modifier.
    button.on_click()(px_mod_alt, click_source::mouse);
    EXPECT_EQ(seen_modifiers, uint32_t(px_mod_alt));
    // A plain callback still runs.
    bool clicked = false;
    icon_button_builder plain("icon_visible", [&] { clicked = true; });
    // Updating the same button replaces the callback that takes modifiers with one that takes no
    // arguments, so both forms have to fit the one stored callback.
    plain.update(button);
    button.click();
    EXPECT_TRUE(clicked);
}

TEST(button_builder, content_is_updated_in_place_or_replaced) {
    build_counts counts;
    // The button owns one content child made by the inner builder. Later passes offer their inner
    // builder that child first and make a new one only when it does not fit.
    button_builder first(std::make_unique<alpha_builder>(counts, "a"), [] {});
    const SP<control> button = first.create();
    control* content = button->first_child();
    ASSERT_NE(dynamic_cast<alpha_control*>(content), nullptr);

    // The child's address stays the same while its label changes from a to a2, so state held by
    // the content survives a render.
    button_builder same(std::make_unique<alpha_builder>(counts, "a2"), [] {});
    same.update(*button);
    EXPECT_EQ(button->first_child(), content);
    EXPECT_EQ(label_of(content), "a2");

    button_builder other(std::make_unique<beta_builder>(counts, "b"), [] {});
    // The beta builder cannot use the alpha control, so that control is destroyed and the content
    // pointer above is stale from here on.
    other.update(*button);
    EXPECT_NE(dynamic_cast<beta_control*>(button->first_child()), nullptr);
    // A leftover sibling would mean that the new content was added beside the old one instead of
    // taking its place.
    EXPECT_EQ(button->first_child()->next_sibling(), nullptr);
    EXPECT_EQ(button->focused_child(), nullptr) << "new content is not focused";
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(toggle_and_icon_buttons, selected_follows_and_icons_take_their_class) {
    SP<button_control> button(new button_control);
    toggle_button_builder on(1, "Right", [] {});
    on.selected = 1;
    on.update(*button);
    EXPECT_TRUE(button->attributes() & selected);
    EXPECT_STREQ(button->class_text(), "toggle_button right");
    // Leaves selected at its default, and the update still clears the bit that the first builder
    // set. The class text is likewise rewritten whole, so no "right" remains.
    toggle_button_builder off(0, "Left", [] {});
    off.update(*button);
    EXPECT_FALSE(button->attributes() & selected);
    EXPECT_STREQ(button->class_text(), "toggle_button left");

    icon_button_builder icon("icon_fetch", [] {});
    EXPECT_FALSE(icon.can_update(button.get())) << "its first child is a label, not an icon";
    const SP<control> made = icon.create();
    EXPECT_STREQ(made->first_child()->class_text(), "icon_fetch");
    // A missing icon name empties the class text and keeps the icon child. The text becomes an
    // empty string and not null, which EXPECT_STREQ tells apart.
    icon_button_builder no_icon(nullptr, [] {});
    ASSERT_TRUE(no_icon.can_update(made.get()));
    no_icon.update(*made);
    EXPECT_STREQ(made->first_child()->class_text(), "");
}

TEST(split_button_builder, parts_get_their_classes_and_highlighted_and_are_kept_or_replaced) {
    // Only the main part changes its kind with icon_main; the side part is an icon button every
    // time, so it can be kept across passes. Inside the lambda the parameter highlighted hides the
    // theme attribute of the same name, while the checks below use the attribute.
    auto make = [](bool icon_main, uint8_t highlighted) {
        std::unique_ptr<basic_control_builder> main;
        if (icon_main)
            main = std::make_unique<icon_button_builder>("icon_push", [] {});
        else
            main = std::make_unique<button_builder>(std::string("Push"), [] {});
        auto b = std::make_unique<split_button_builder>(
            std::move(main), std::make_unique<icon_button_builder>("icon_more", [] {}));
        b->highlighted = highlighted;
        return b;
    };
    auto first = make(false, 1);
    // The part builders already carry their classes before create is called. The icon_button word
    // is added only for a part that is an icon button, so the text main part goes without it.
    EXPECT_STREQ(first->main->theme_class, "button_control button_control_left");
    EXPECT_STREQ(first->side->theme_class, "button_control button_control_right icon_button");
    const SP<control> made = first->create();
    auto& split = static_cast<split_button_control&>(*made);
    control* side = split.side_part();
    EXPECT_TRUE(split.main_part()->attributes() & highlighted);
    EXPECT_TRUE(side->attributes() & highlighted);

    auto second = make(true, 0);
    EXPECT_STREQ(second->main->theme_class, "button_control button_control_left icon_button");
    // One update takes both paths: the side part is updated in place and the main part is
    // exchanged, so a pointer to the old main part would not survive this call.
    second->update(split);
    EXPECT_EQ(split.side_part(), side) << "an icon button still fits the side part";
    EXPECT_NE(dynamic_cast<themed_control*>(split.main_part()->first_child()), nullptr)
        << "a text button cannot become an icon button: the main part was replaced";
    // The new main part must start without the bit, and the kept side part must lose the one it
    // got from the first builder.
    EXPECT_FALSE(split.main_part()->attributes() & highlighted);
    EXPECT_FALSE(side->attributes() & highlighted);
    // Walks the sibling chain because a replaced main part that was not removed would leave three
    // children.
    int children = 0;
    for (control* c = split.first_child(); c; c = c->next_sibling())
        ++children;
    EXPECT_EQ(children, 2);
}

TEST(label_builders, the_mask_is_replaced_whole_and_kinds_are_accepted) {
    SP<control> label(new label_control("old"));
    // Hover and checked are absent from the builder's mask, so they vanish. A button builder would
    // have kept them, as it touches only the bits named in its two masks.
    label->set_attribute_mask(hover | checked, false);
    label_builder b("new");
    b.attributes = selected;
    b.tool_tip = "tip";
    b.update(*label);
    EXPECT_EQ(label->attributes(), selected) << "bits another party set go too";
    EXPECT_EQ(static_cast<label_control&>(*label).text(), "new");
    EXPECT_EQ(static_cast<label_control&>(*label).tool_tip(), "tip");

    header_label_builder header("Branches");
    // Accepting an existing control is looser than making one: a plain label is good enough for an
    // update, yet create gives a header label.
    EXPECT_TRUE(header.can_update(label.get())) << "any label";
    EXPECT_NE(dynamic_cast<header_label_control*>(header.create().get()), nullptr);

    label_with_border_builder bordered("3");
    // Set before create, the only moment at which the value is applied. The second builder leaves
    // lowered at its default, and its update does not bring that default to the border.
    bordered.lowered = 0;
    const SP<control> made = bordered.create();
    auto& border = static_cast<label_with_border_control&>(*made);
    EXPECT_FALSE(border.lowered());
    label_with_border_builder again("4");
    again.update(border);
    EXPECT_FALSE(border.lowered()) << "lowered is set at creation only";
}

// A share above 1 is cut to 1, and NaN becomes 0. NaN needs a rule of its own because every
// ordered comparison with it is false, so a clamp built on comparisons can let it through.
TEST(progress_bar_builder, clamps_and_skips_the_shared_step) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [given, shown] :
         std::vector<std::pair<float, float>>{{0.25f, 0.25f}, {1.5f, 1}, {nan, 0}}) {
        SCOPED_TRACE(given);
        progress_bar_builder b(given);
        // The class set here does not reach the bar, whose class text stays null: update leaves
        // out the step in which other builders hand over their common fields.
        b.theme_class = "ignored";
        const SP<control> bar = b.create();
        // Exact comparison is fine here, as 0.25, 1 and 0 have exact float values.
        EXPECT_EQ(static_cast<progress_bar_control&>(*bar).progress(), shown);
        EXPECT_EQ(bar->class_text(), nullptr);
    }
}

TEST(checkbox_builder, sets_checked_and_disabled_and_the_callback) {
    checkbox_builder b(true, [](bool now) { return !now; });
    const SP<control> made = b.create();
    auto& box = static_cast<checkbox_control&>(*made);
    EXPECT_TRUE(box.checked());
    // Every field differs from the first builder's, so nothing may linger: the mark goes, the box
    // is disabled, and the null callback empties on_toggle instead of keeping the old lambda.
    checkbox_builder off(false, nullptr);
    off.disabled = true;
    off.update(box);
    EXPECT_FALSE(box.checked());
    EXPECT_TRUE(box.disabled());
    EXPECT_FALSE(box.on_toggle);
}

TEST(grid_container_builder, cells_by_index_spacing_at_creation_only_and_refused_for_another_count) {
    build_counts counts;
    // The scale is held at 1, so that a spacing given as 10 can be compared with 10.
    ui_scale_guard scale(1);
    grid_container_builder first(1, 2);
    first.column_spacing = 10;
    first.column_weights = {0, 1};
    // Columns count from 0, so the focus goes to the second cell, the one labelled b.
    first.focus_column = 1;
    first.add(std::make_unique<alpha_builder>(counts, "a"), 0, 0);
    first.add(std::make_unique<alpha_builder>(counts, "b"), 0, 1);
    const SP<control> made = first.create();
    auto& grid = static_cast<grid_container_control&>(*made);
    EXPECT_EQ(grid.inside_hspacing(), 10);
    EXPECT_EQ(grid.focused_child(), grid.cells()[1].child.get());
    control* kept = grid.cells()[0].child.get();

    // Spacing 30 and weights 5 and 5 differ from the values at creation, so finding 10 and 0, 1
    // afterwards shows that update leaves both alone.
    grid_container_builder second(1, 2);
    second.column_spacing = 30;
    second.column_weights = {5, 5};
    second.add(std::make_unique<alpha_builder>(counts, "a2"), 0, 0);
    second.add(std::make_unique<beta_builder>(counts, "c"), 0, 1);
    ASSERT_TRUE(second.can_update(&grid));
    // Cells are matched by index: cell 0 gets another alpha builder and keeps its control, while
    // cell 1 gets a beta builder and has its control replaced.
    second.update(grid);
    EXPECT_EQ(grid.cells()[0].child.get(), kept);
    EXPECT_EQ(label_of(kept), "a2");
    EXPECT_NE(dynamic_cast<beta_control*>(grid.cells()[1].child.get()), nullptr);
    // The exchanged child must stay in its old place in the grid, so the cell's column is checked
    // as well as the kind of its child.
    EXPECT_EQ(grid.cells()[1].column, 1);
    EXPECT_EQ(grid.inside_hspacing(), 10) << "never re-spaced";
    EXPECT_EQ(grid.column_weights(), (std::vector<float>{0, 1}));

    // Three cells cannot be matched by index with the two in the grid, so the builder refuses and
    // the caller has to make a new grid.
    grid_container_builder three(1, 3);
    for (int i = 0; i < 3; ++i)
        three.add(std::make_unique<alpha_builder>(counts), 0, i);
    EXPECT_FALSE(three.can_update(&grid));
}

// A content with a scroll target of its own: the area hands it the offset.
class target_content final : public control, public scroll_target {
public:
    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect&, const rect&) override {}
    void set_scroll_position(vec2 p) override { position = p; }
    // Returns what was last written, so the area and the tests see the same offset.
    vec2 scroll_position() override { return position; }
    bool scrolls_horizontally() override { return false; }
    // Starts away from 0, 0, so that a test can tell an offset written by the area from one that
    // was never written.
    vec2 position{-1, -1};
};

// Accepts only target_content, so an area updated with another target_builder keeps its content
// control.
class target_builder final : public control_builder {
public:
    void update(control&) override { ++updates; }
    int updates = 0;

protected:
    SP<control> make() override { return SP<control>(new target_content); }
    bool accepts(control* c) override { return dynamic_cast<target_content*>(c) != nullptr; }
};

TEST(scroll_area_builder, parts_follow_their_builders_and_only_creation_layers_and_focuses_the_top) {
    build_counts counts;
    scroll_area_builder first(std::make_unique<target_builder>());
    first.top_part = std::make_unique<alpha_builder>(counts, "header");
    // Ends up as keep_bottom being false. The next builder leaves the field at its default, and
    // its update turns keep_bottom on again.
    first.stick_to_bottom = 0;
    const SP<control> made = first.create();
    auto& area = static_cast<scroll_area_control&>(*made);
    EXPECT_EQ(static_cast<target_content*>(area.content())->position, (vec2{0, 0}))
        << "the content's own target is the area's";
    control* top = area.part(scroll_edge_top);
    ASSERT_NE(top, nullptr);
    // Only a top part made together with the area gets layer -1 and the focus. One added later by
    // an update stays on layer 0 and is not focused.
    EXPECT_EQ(top->layer(), -1);
    EXPECT_EQ(area.focused_child(), top);
    EXPECT_FALSE(area.keep_bottom);

    scroll_area_builder without(std::make_unique<target_builder>());
    // Deletes the part that top points to, so top must not be used after this line.
    without.update(area);
    EXPECT_EQ(area.part(scroll_edge_top), nullptr) << "a missing part builder removes the part";
    EXPECT_TRUE(area.keep_bottom);

    scroll_area_builder again(std::make_unique<target_builder>());
    again.top_part = std::make_unique<alpha_builder>(counts, "header");
    again.bottom_part = std::make_unique<beta_builder>(counts, "footer");
    control* content = area.content();
    // Brings back the top part and adds a bottom one in a single pass, while the content control
    // stays the one taken just before.
    again.update(area);
    EXPECT_EQ(area.content(), content) << "never replaced";
    ASSERT_NE(area.part(scroll_edge_top), nullptr);
    EXPECT_EQ(area.part(scroll_edge_top)->layer(), 0);
    EXPECT_NE(area.focused_child(), area.part(scroll_edge_top));
    EXPECT_NE(area.part(scroll_edge_bottom), nullptr);
}

TEST(scroll_area_builder, a_content_that_does_not_decide_still_gets_the_offset_but_scrolls_both_ways) {
    // With 1 the content's own answer counts, and it says no to horizontal scrolling. With 0 the
    // area's target says yes, but the content still receives the offset 0, 0 in both runs.
    for (const uint8_t decides : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(decides));
        scroll_area_builder b(std::make_unique<target_builder>());
        b.content_decides_scrolling = decides;
        const SP<control> made = b.create();
        auto& area = static_cast<scroll_area_control&>(*made);
        EXPECT_EQ(area.target()->scrolls_horizontally(), decides == 0);
        EXPECT_EQ(static_cast<target_content*>(area.content())->position, (vec2{0, 0}));
    }
}

TEST(scroll_area_builder, a_plain_content_scrolls_and_is_focused_without_a_top_part) {
    build_counts counts;
    scroll_area_builder b(std::make_unique<alpha_builder>(counts, "plain"));
    const SP<control> made = b.create();
    auto& area = static_cast<scroll_area_control&>(*made);
    // Even a content that brings no target leaves the area with one, and that target allows
    // horizontal scrolling.
    ASSERT_NE(area.target(), nullptr);
    EXPECT_TRUE(area.target()->scrolls_horizontally());
    // Focus runs from the area through the viewport to the content, so both links are checked; a
    // break in either would keep keys from the content.
    EXPECT_EQ(area.viewport().focused_child(), area.content());
    EXPECT_EQ(area.focused_child(), &area.viewport());
}

} // namespace
