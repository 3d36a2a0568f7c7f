// The sidebar container: widths that survive save and restore at any scale, the trailing widths
// left out of the state, the main area's edge, scroll clamping and revealing, defaults, focus and
// the edge drags.
#include "ui/builders/panes/sidebar_container.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/text/inline_buffer.h"
#include "ui/builders/panes/pane_test_support.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/tree/resize_handle.h"

namespace {

// Builds sidebar containers through a fixture and checks their widths, bounds, saved state, scroll
// requests and focus. A change to the widths reaches the fixture as a state value through the
// builder's callback, and tests feed that value to a second fixture to prove that it restores the
// same widths. Bounds must be set and a layout run before positions are read, and again after the
// visible rectangle changes. Scale guards pin the scale, so the expected numbers hold on any
// machine.
std::string json(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.str();
}

struct sidebar_fixture {
    build_counts counts;
    // Starts as a string so that a reported null, meaning that nothing differs from the defaults,
    // can be told from no report at all.
    value last_state{"none"};
    int reports = 0;

    std::unique_ptr<sidebar_container_builder> builder(const value& saved, int left_panels,
                                                       std::vector<uint64_t> defaults, int right_panels = 0) {
        auto b = std::make_unique<sidebar_container_builder>();
        b->saved_state = saved;
        b->main = std::make_unique<beta_builder>(counts, "main");
        for (int i = 0; i < left_panels; ++i)
            b->add(std::make_unique<alpha_builder>(counts, "left"));
        for (int i = 0; i < right_panels; ++i)
            b->right.push_back(std::make_unique<alpha_builder>(counts, "right"));
        b->default_left_widths = std::move(defaults);
        // The callback holds the fixture's address, so the fixture must stay in place while the
        // control can still report.
        b->state_callback = [this](const value& state) {
            last_state = state;
            ++reports;
        };
        return b;
    }
    // The returned reference belongs to made, so a second call on the same fixture can leave the
    // earlier one dangling.
    sidebar_container_control& make(const value& saved, int left_panels, std::vector<uint64_t> defaults,
                                    int right_panels = 0) {
        made = builder(saved, left_panels, std::move(defaults), right_panels)->create();
        auto& c = static_cast<sidebar_container_control&>(*made);
        c.set_bounds({0, 0, 1200, 600});
        c.on_layout();
        return c;
    }
    // Declared last and so released first, while the counts and the state that the callback writes
    // to still exist.
    SP<control> made;
};

TEST(sidebar_container, widths_survive_ten_rounds_at_every_scale) {
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        ui_scale_guard guard(scale);
        sidebar_fixture f;
        sidebar_container_control& c = f.make(value(), 2, {250, 300}, 1);
        // Drag the first panel's right edge 37 units further, as a user would.
        c.on_layout();
        // The first panel starts at x 0, so its width is also the x of the edge to grab.
        const double start = c.left_widths[0];
        const SP<drag_handler> drag = c.drag_tracking_rect(0, press_at({start, 10}));
        ASSERT_NE(drag, nullptr);
        drag->pointer_event(move_to({start + 37, 10}));
        const std::vector<double> left = c.left_widths;
        const std::vector<double> right = c.right_widths;
        // A dragged width is cut to a whole unit, which matters at scales where the start is
        // fractional.
        EXPECT_EQ(left[0], std::floor(start + 37));
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(round);
            sidebar_fixture again;
            // The first round restores what the drag itself reported. Later rounds use the state
            // saved by the round before, so even a small rounding error would build up over the
            // ten.
            sidebar_container_control& restored = again.make(f.last_state, 2, {250, 300}, 1);
            EXPECT_EQ(restored.left_widths, left);
            EXPECT_EQ(restored.right_widths, right);
            restored.save_widths();
            f.last_state = again.last_state;
        }
    }
}

TEST(sidebar_container, the_state_is_unscaled_by_the_exact_scale) {
    ui_scale_guard guard(1.5);
    sidebar_fixture f;
    sidebar_container_control& c = f.make(value(), 1, {});
    c.left_widths[0] = 375;
    c.save_widths();
    // 375 at scale 1.5 is 250 unscaled. Below, 100 at scale 0.4 is 250 again, where a scale
    // rounded to an integer would be 0.
    EXPECT_EQ(json(f.last_state), R"({"lhs_widths": [250.0]})");
    ui_scale_guard tiny(0.4);
    c.left_widths[0] = 100;
    c.save_widths();
    EXPECT_EQ(json(f.last_state), R"({"lhs_widths": [250.0]})") << "no division by a rounded zero";
}

TEST(sidebar_container, trailing_widths_are_left_out_only_at_their_own_default) {
    ui_scale_guard guard(1);
    struct row {
        std::vector<uint64_t> defaults;
        std::vector<double> widths;
        const char* state;
    };
    // Widths are dropped from the end while they equal their default, which is 400 for a panel
    // beyond the default list. In the second row the last 400 goes, the 400 before it stays
    // because its default is 300, and the leading 250 stays because something follows it. When
    // everything is dropped the state is null.
    const row rows[] = {
        {{}, {250, 400, 400}, R"({"lhs_widths": [250.0]})"},
        {{250, 300}, {250, 400, 400}, R"({"lhs_widths": [250.0, 400.0]})"},
        {{250, 300}, {250, 300, 400}, "null"},
        {{250, 300}, {260, 300}, R"({"lhs_widths": [260.0]})"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.state);
        sidebar_fixture f;
        sidebar_container_control& c = f.make(value(), int(r.widths.size()), r.defaults);
        c.left_widths = r.widths;
        c.save_widths();
        EXPECT_EQ(json(f.last_state), r.state);
        // The dropped widths must come back from the defaults, so the same list is passed again.
        sidebar_fixture back;
        sidebar_container_control& restored = back.make(f.last_state, int(r.widths.size()), r.defaults);
        EXPECT_EQ(restored.left_widths, r.widths);
    }
}

TEST(sidebar_container, saved_state_that_is_not_numbers_is_ignored) {
    ui_scale_guard guard(1);
    sidebar_fixture f;
    value::object state;
    // One bad entry discards the whole list: the valid 100 is not used and the panel gets its
    // default of 220.
    state["lhs_widths"] = value(value::array{value(100), value("wide")});
    sidebar_container_control& c = f.make(value(std::move(state)), 1, {220}, 1);
    EXPECT_EQ(c.left_widths, std::vector<double>{220});
    EXPECT_EQ(c.right_widths, std::vector<double>{400});
}

TEST(sidebar_container, lays_out_panels_and_ends_a_narrow_main_area_at_the_right_panels) {
    ui_scale_guard guard(1);
    sidebar_fixture f;
    sidebar_container_control& c = f.make(value(), 2, {250, 300}, 1);
    recording_scroller scroll;
    c.set_scroller(&scroll);
    // 550 is the sum of the two left widths, 250 and 300, which makes the preferred width 1250.
    EXPECT_EQ(c.measure({1000, 600}).preferred.x, 1000 - 300 + 550);

    // The main area starts at 550, so ending at the visible edge 700 would leave 150 units. It
    // runs to 800 instead, where the right panel starts (1200 less 400).
    c.set_visible_rect({0, 0, 700, 600}, {});
    c.on_layout();
    EXPECT_EQ(c.left_panels[1].holder->bounds(), (rect{250, 0, 550, 600}));
    EXPECT_EQ(c.right_panels[0].holder->bounds(), (rect{800, 0, 1200, 600}));
    EXPECT_EQ(c.main->bounds(), (rect{550, 0, 800, 600})) << "under 300 units: up to the right panels";

    // Now 900 less 550 gives 350 units, enough to end at the visible edge even though that lies
    // beyond the right panel's start.
    c.set_visible_rect({0, 0, 900, 600}, {});
    c.on_layout();
    EXPECT_EQ(c.main->bounds(), (rect{550, 0, 900, 600})) << "up to the visible right edge";

    std::vector<resize_handle> handles;
    c.add_resize_handles(handles);
    ASSERT_EQ(handles.size(), 3u);
    // A handle reaches 3 units to either side of its edge: 250 gives 247 to 253, and the right
    // panel's edge at 800 starts at 797. Ids run on from the left panels, so the first right panel
    // is 2.
    EXPECT_EQ(handles[0].bounds, (rect{247, 0, 253, 600}));
    EXPECT_EQ(handles[2].id, 2);
    EXPECT_EQ(handles[2].bounds.x0, 797);
}

TEST(sidebar_container, removing_panels_clamps_the_scroll_and_a_press_reveals_a_half_hidden_panel) {
    ui_scale_guard guard(1);
    sidebar_fixture f;
    sidebar_container_control& c = f.make(value(), 2, {250, 300});
    recording_scroller scroll;
    c.set_scroller(&scroll);
    // The view starts at 100, which cuts into the first panel (0 to 250) and shows the second (250
    // to 550) whole.
    c.set_visible_rect({100, 0, 900, 600}, {});
    c.on_layout();

    px_event_t press(px_event_mouse_button, nullptr);
    press.button = press_at({150, 10});
    EXPECT_TRUE(c.preview_event(press)) << "the first panel is partly hidden: only revealed";
    ASSERT_EQ(scroll.revealed.size(), 1u);
    EXPECT_EQ(scroll.revealed[0], (rect{0, 0, 0, 0}));
    press.button = press_at({300, 10});
    EXPECT_FALSE(c.preview_event(press)) << "the second panel is in view";

    f.builder(value(), 1, {250, 300})->update(c);
    ASSERT_EQ(scroll.scrolled_to.size(), 1u);
    EXPECT_EQ(scroll.scrolled_to[0], (vec2{100, 0}));
    EXPECT_EQ(c.left_panels.size(), 1u);
}

TEST(sidebar_container, a_new_default_list_resets_the_widths_and_reports_them) {
    ui_scale_guard guard(1);
    sidebar_fixture f;
    sidebar_container_control& c = f.make(value(), 2, {250, 300});
    // Written directly, so no report is made, and the count taken next is a clean base for both
    // updates.
    c.left_widths = {111, 222};
    const int reports = f.reports;
    f.builder(value(), 2, {250, 300})->update(c);
    EXPECT_EQ(c.left_widths, (std::vector<double>{111, 222})) << "the same defaults change nothing";
    f.builder(value(), 2, {200, 320})->update(c);
    EXPECT_EQ(c.left_widths, (std::vector<double>{200, 320}));
    EXPECT_EQ(f.reports, reports + 1);
    // The new widths equal the new defaults, so the state has nothing to keep.
    EXPECT_EQ(json(f.last_state), "null");
}

TEST(sidebar_container, the_designated_panel_takes_focus_unless_the_user_moved_it) {
    ui_scale_guard guard(1);
    sidebar_fixture f;
    auto b = f.builder(value(), 2, {250, 300});
    b->focus_index = 1;
    // Created by hand because the focus index has to be set on the builder before the control
    // exists.
    f.made = b->create();
    auto& c = static_cast<sidebar_container_control&>(*f.made);
    EXPECT_EQ(c.focused_child(), c.left_panels[1].holder.get());
    auto to_main = f.builder(value(), 2, {250, 300});
    to_main->focus_index = -1;
    to_main->update(c);
    EXPECT_EQ(c.focused_child(), c.main.get());
    // Focus now differs from where the container last put it, so the next update must not claim
    // it, although its index changes from -1 to 1.
    c.set_focused_child(c.left_panels[0].holder.get());
    auto back = f.builder(value(), 2, {250, 300});
    back->focus_index = 1;
    back->update(c);
    EXPECT_EQ(c.focused_child(), c.left_panels[0].holder.get()) << "focus the user moved stays";
}

} // namespace

namespace {

TEST(sidebar_container, drag_select_reveals_the_main_area_only_while_enabled) {
    ui_scale_guard guard(1);
    for (bool enabled : {true, false}) {
        sidebar_fixture f;
        auto b = f.builder(value(), 2, {250, 300});
        b->drag_select_enabled = enabled;
        f.made = b->create();
        auto& c = static_cast<sidebar_container_control&>(*f.made);
        c.set_bounds({0, 0, 1200, 600});
        recording_scroller scroll;
        c.set_scroller(&scroll);
        c.set_visible_rect({100, 0, 900, 600}, {});
        c.on_layout();
        // The arguments nest the pointer position as {event: {x, y}}. An x of 700 lies in the main
        // area, since the left panels end at 550.
        value event = value::make_object();
        event.members()["x"] = value(700);
        event.members()["y"] = value(10);
        value args = value::make_object();
        args.members()["event"] = event;
        c.drag_select(args);
        EXPECT_EQ(scroll.revealed.size(), enabled ? 1u : 0u) << enabled;
    }
}

} // namespace
