// Tabs on a headless window: presses become selection, close and drag requests of the tab set
// (middle click closing on release, Shift holding back a drag), the laid-out cell and close button,
// the properties and the close button's accent tint.
#include "ui/widgets/tabs/tab_control.h"

#include <string>
#include <utility>
#include <vector>

#include "core/json/json_value.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/widgets/tabs/tab_close_button.h"
#include "ui/widgets/tabs/tab_owner.h"
#include "ui/window/support/window_test_support.h"

namespace {

// Records what the tab asks; every batch must be closed.
class recording_owner : public tab_owner {
public:
    // Rises on begin_changes and falls on end_changes, so 0 after an event means that every batch
    // the tab opened was closed again.
    int open_batches = 0;
    std::vector<int32_t> closed;
    std::vector<int32_t> clicked;
    // The press is in window coordinates, the offset is measured from the tab's top-left corner: a
    // press at (50.5, 30.5) on the tab at (20, 20) gives (30.5, 10.5).
    struct drag {
        int32_t index;
        vec2 press;
        vec2 offset;
    };
    std::vector<drag> drags;
    std::vector<std::pair<int32_t, vec2>> menus;
    vec2 cover;

    void begin_changes() override { ++open_batches; }
    void end_changes() override { --open_batches; }
    // With false answered the tab carries on itself: in these tests the press still leads to a
    // drag or a close.
    bool row_clicked(int32_t index, const px_event_t&) override {
        clicked.push_back(index);
        return false;
    }
    void close_tab(int32_t index) override { closed.push_back(index); }
    void start_tab_drag(int32_t index, vec2 press, vec2 offset) override {
        drags.push_back({index, press, offset});
    }
    vec2 tab_cover(int32_t) override { return cover; }
    void tab_hover_changed(int32_t) override {}
    void show_tab_context_menu(int32_t index, vec2 point) override { menus.emplace_back(index, point); }
};

// A 200 x 100 window whose root holds tab 4 at (20, 20)-(120, 50); its cell prefers 40 x 10, its
// close button is 10 x 10.
class tab_window_test : public window_test {
protected:
    // gtest skips the test body after a fatal failure here, so the tests use w and native without
    // checks. The tab starts at (20, 20), so a window point such as (50, 30) is (30, 10) inside
    // it.
    void SetUp() override {
        window_test::SetUp();
        root = new counting_parent;
        cell = new sized_control({0, 0}, {40, 10});
        tab = new tab_control(&owner, cell.get());
        tab->set_index(4);
        tab->close_button().set_min_size({10, 10});
        root->add_child(tab.get());
        w = open(root.get());
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        tab->set_bounds({20, 20, 120, 50});
    }

    void button(int32_t b, bool down, vec2 p, uint32_t modifiers = 0) {
        px_headless_button(native, b, down, p, modifiers);
        pump();
    }
    void move(vec2 p) {
        px_headless_motion(native, p);
        pump();
    }

    // The tab is given its address, so it stands before root and tab: members are destroyed in
    // reverse order, and both references are dropped while the owner still exists.
    recording_owner owner;
    SP<counting_parent> root;
    SP<sized_control> cell;
    SP<tab_control> tab;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

TEST_F(tab_window_test, a_middle_click_closes_on_release_not_on_press) {
    button(px_button_middle, true, {50, 30});
    EXPECT_TRUE(owner.closed.empty());
    EXPECT_EQ(owner.clicked, std::vector<int32_t>{4});
    button(px_button_middle, false, {50, 30});
    EXPECT_EQ(owner.closed, std::vector<int32_t>{4});
    EXPECT_EQ(owner.open_batches, 0);
}

TEST_F(tab_window_test, a_plain_left_press_drags_only_beyond_three_pixels) {
    button(px_button_left, true, {50, 30});
    EXPECT_TRUE(w->is_dragging());
    move({52, 32}); // 2² + 2² = 8: still a press
    EXPECT_TRUE(owner.drags.empty());
    // 3² + 3² = 18 is more than 3² = 9, while the 8 of the step before was not, so this move turns
    // the press into a drag.
    move({53, 33});
    ASSERT_EQ(owner.drags.size(), 1u);
    EXPECT_EQ(owner.drags[0].index, 4);
    // Headless pointer positions are pixel centres.
    EXPECT_EQ(owner.drags[0].press, (vec2{50.5, 30.5}));
    EXPECT_EQ(owner.drags[0].offset, (vec2{30.5, 10.5}));
    // The window's own drag state ends as soon as the request has gone to the owner, before the
    // button is released.
    EXPECT_FALSE(w->is_dragging());
    button(px_button_left, false, {53, 33});
    EXPECT_EQ(owner.open_batches, 0);
}

TEST_F(tab_window_test, a_release_or_escape_ends_the_press_without_a_drag) {
    button(px_button_left, true, {50, 30});
    button(px_button_left, false, {50, 30});
    EXPECT_FALSE(w->is_dragging());
    // This press gets no release: the button is still down during the move below, so only Escape
    // can have ended it. The move is 40 across, far beyond the three pixels that would start a
    // drag.
    button(px_button_left, true, {50, 30});
    px_headless_key(native, px_key_escape, true, 0);
    pump();
    EXPECT_FALSE(w->is_dragging());
    move({90, 40});
    EXPECT_TRUE(owner.drags.empty());
}

TEST_F(tab_window_test, a_left_press_with_a_modifier_key_starts_no_drag) {
    for (uint32_t modifier : {uint32_t(px_mod_shift), uint32_t(px_mod_ctrl), uint32_t(px_mod_alt)}) {
        SCOPED_TRACE(modifier);
        button(px_button_left, true, {50, 30}, modifier);
        EXPECT_FALSE(w->is_dragging());
        move({90, 40});
        button(px_button_left, false, {90, 40}, modifier);
    }
    EXPECT_TRUE(owner.drags.empty());
    // Three modifiers with two entries each: the owner hears of both the press and the release,
    // although neither starts a drag.
    EXPECT_EQ(owner.clicked.size(), 6u);
}

TEST_F(tab_window_test, the_close_button_closes_its_tab) {
    // Laying out here puts the button in place before its bounds are read. They are taken in
    // window coordinates, as the headless pointer expects.
    tab->on_layout();
    const rect b = tab->close_button().bounds_in_window();
    const vec2 centre{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    button(px_button_left, true, centre);
    button(px_button_left, false, centre);
    EXPECT_EQ(owner.closed, std::vector<int32_t>{4});
}

TEST_F(tab_window_test, the_cell_and_button_follow_the_side_and_give_way_when_squeezed) {
    tab->set_content_margin({5, 0, 5, 0});
    tab->on_layout();
    // Right: the button at the right margin, the cell from the left margin to 6 before it.
    EXPECT_EQ(tab->close_button().bounds().x0, 85);
    EXPECT_EQ(cell->bounds().x0, 5);
    EXPECT_EQ(cell->bounds().x1, 79);

    set_property(*tab, "close_button_side", value("left"));
    tab->on_layout();
    EXPECT_EQ(tab->close_button().bounds().x0, 5);
    EXPECT_EQ(cell->bounds().x0, 21); // after the button and its 6-unit gap

    // 12 + 10 + 6 = 28 needs an inner width of 28: at 37 wide (27 inside) the button goes.
    tab->set_bounds({20, 20, 57, 50});
    tab->on_layout();
    // A dropped button is laid out beyond the tab's right edge at 37, even with the side still
    // left, and the cell moves back to the left margin as if there were no button.
    EXPECT_GT(tab->close_button().bounds().x0, 37);
    EXPECT_EQ(cell->bounds().x0, 5);
}

TEST_F(tab_window_test, preferred_width_counts_margins_button_and_gap) {
    tab->set_content_margin({5, 2, 7, 3});
    const measure_result m = tab->measure({200, 100});
    EXPECT_EQ(m.preferred, (vec2{5 + 40 + 7 + 10 + 6, 2 + 10 + 3}));
    EXPECT_EQ(m.minimum, (vec2{0, 0}));
}

TEST(tab_control_properties, side_keeps_its_value_on_unknown_text_and_trim_is_scaled) {
    const ui_scale_guard scale(2);
    recording_owner owner;
    const SP<counting_parent> parent(new counting_parent);
    const SP<tab_control> tab(new tab_control(&owner, nullptr));
    parent->add_child(tab.get());
    EXPECT_EQ(get_property(*tab, "close_button_side").string_value(), "right");
    set_property(*tab, "close_button_side", value("left"));
    // Left is set first because right is the default: after an unknown word, left can only be the
    // kept value, not a fall back to the default.
    set_property(*tab, "close_button_side", value("middle"));
    EXPECT_EQ(get_property(*tab, "close_button_side").string_value(), "left");

    set_property(*tab, "max_margin_trim", value(8.0));
    EXPECT_EQ(tab->max_margin_trim(), 16);
    // Counted since the parent was made, so adding the tab, both side assignments and the trim
    // came to one measure change in all.
    EXPECT_EQ(parent->measure_changes, 1);
}

TEST(tab_close_button, the_accent_tint_mixes_the_modifier_into_its_layer) {
    // Opaque red base, half-transparent white modifier: (255, 128, 128), the base's alpha.
    const SP<tab_close_button> b(new tab_close_button(rgba8{0xFF0000FFu}));
    b->set_accent_tint_modifier(rgba8{0x80FFFFFFu});
    for (int i = 0; i < themed_control::layer_count; ++i)
        EXPECT_EQ(b->layer(i).tint_override(), no_tint_override);
    b->set_accent_tint_index(2);
    // Red is the lowest byte of rgba8, so this reads alpha 255, blue 128, green 128, red 255.
    // Green and blue rise from 0 by 255 * 128 / 255 = 128; red is already full.
    EXPECT_EQ(b->layer(2).tint_override(), 0xFF8080FFu);
    EXPECT_EQ(b->layer(0).tint_override(), no_tint_override);
}

} // namespace

namespace {

TEST(tab_context_menu, asks_the_tab_set_at_the_scaled_event_position) {
    const ui_scale_guard scale(1.5);
    recording_owner owner;
    const SP<tab_control> tab(new tab_control(&owner, nullptr));
    tab->set_index(2);
    std::vector<std::unique_ptr<command>> commands;
    tab->create_commands(commands);
    ASSERT_FALSE(commands.empty());
    command& menu = *commands.back();
    EXPECT_STREQ(menu.name(), "context_menu");
    value args = value::make_object();
    value event = value::make_object();
    event.members()["x"] = value(int64_t(11));
    event.members()["y"] = value(int64_t(4));
    args.members()["event"] = std::move(event);
    menu.run(args);
    ASSERT_EQ(owner.menus.size(), 1u);
    EXPECT_EQ(owner.menus[0].first, 2);
    // 11 * 1.5 = 16.5 loses its half and 4 * 1.5 = 6 is exact, so the owner gets whole scaled
    // units.
    EXPECT_EQ(owner.menus[0].second, (vec2{16, 6}));
}

} // namespace
