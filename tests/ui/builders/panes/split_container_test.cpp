// The split container: positions that survive save and restore at any scale, pixel-snapped layout
// from either edge, the hidden second pane, the divider drag, focus and its two commands.
#include "ui/builders/panes/split_container.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/builders/panes/pane_test_support.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/resize_handle.h"

namespace {

// The callback captures this, so a fixture must stay at its address and outlive the reports. It
// also owns the control that make returns by reference: a second make drops the first one, and
// references taken from it must not be used afterwards.
struct split_fixture {
    build_counts counts;
    value last_state;
    int reports = 0;

    std::unique_ptr<split_container_builder> builder(double default_position, const value& saved,
                                                     const char* second_label = "second") {
        auto b = std::make_unique<split_container_builder>(
            default_position, saved, std::make_unique<alpha_builder>(counts, "first"),
            std::make_unique<beta_builder>(counts, second_label));
        b->state_callback = [this](const value& state) {
            last_state = state;
            ++reports;
        };
        return b;
    }
    // The builder is destroyed on return although reports are expected later, so nothing here may
    // rely on it staying alive. Layout is run by hand so that the pane bounds can be read at once.
    split_container& make(std::unique_ptr<split_container_builder> b, rect bounds = {0, 0, 800, 600}) {
        made = b->create();
        made->set_bounds(bounds);
        made->on_layout();
        return static_cast<split_container&>(*made);
    }
    SP<control> made;
};

TEST(split_container, positions_survive_ten_rounds_at_every_scale) {
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        ui_scale_guard guard(scale);
        split_fixture f;
        // At scale 2 the default 450 becomes 900, which would not fit the usual width of 800,
        // hence the larger bounds.
        split_container& c = f.make(f.builder(450, value()), {0, 0, 2000, 1200});
        const double start = c.position();
        const SP<drag_handler> drag = c.drag_tracking_rect(1, press_at({start, 10}));
        ASSERT_NE(drag, nullptr);
        drag->pointer_event(move_to({start - 61, 10}));
        const double dragged = c.position();
        // The floor matters where the scale leaves a fraction: 450 * 1.25 = 562.5, less 61 is
        // 501.5, and the drag must land on 501.
        EXPECT_EQ(dragged, std::floor(start - 61));
        // Creation and layout must report nothing, so the single move accounts for the only
        // report.
        ASSERT_EQ(f.reports, 1);
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(round);
            // Each round restores from the same saved state into its own fixture, so its reports
            // cannot overwrite f.last_state. At scale 2 the saved position is 839 while these
            // bounds are 800 wide, so position() must not be clamped to the container.
            split_fixture again;
            split_container& restored = again.make(again.builder(450, f.last_state));
            EXPECT_EQ(restored.position(), dragged);
        }
    }
}

TEST(split_container, reports_the_exact_unscaled_position) {
    ui_scale_guard guard(1.5);
    split_fixture f;
    split_container& c = f.make(f.builder(200, value()));
    c.set_position(375);
    double stored = 0;
    ASSERT_TRUE(f.last_state.get_double(stored));
    // The state is stored without the scale: 375 / 1.5 = 250.
    EXPECT_EQ(stored, 250);
}

TEST(split_container, a_saved_state_that_is_not_a_number_keeps_the_default) {
    ui_scale_guard guard(1.25);
    split_fixture f;
    EXPECT_EQ(f.make(f.builder(200, value())).position(), 250);
    EXPECT_EQ(f.make(f.builder(200, value("wide"))).position(), 250);
    // A saved number replaces the default and is scaled like it: 100 * 1.25 = 125, against 200 *
    // 1.25 = 250 above.
    EXPECT_EQ(f.make(f.builder(200, value(100))).position(), 125);
}

TEST(split_container, lays_out_snapped_to_device_pixels_from_either_edge) {
    ui_scale_guard ui(1);
    system_scale_guard device(1.5);
    split_fixture f;
    split_container& side = f.make(f.builder(201, value()));
    // 201 units are 301.5 device pixels at 1.5, which snaps to 302. Both panes must use the same
    // snapped edge, or a gap or overlap would show between them.
    EXPECT_DOUBLE_EQ(side.first_pane()->bounds().x1, 302 / 1.5);
    EXPECT_DOUBLE_EQ(side.second_pane()->bounds().x0, 302 / 1.5);

    auto stacked = f.builder(200, value());
    stacked->orientation = 1;
    // Counted from the end, 200 puts the divider at 600 - 200 = 400, and the position is the
    // second pane's height.
    stacked->position_from_end = true;
    split_container& console = f.make(std::move(stacked));
    EXPECT_EQ(console.first_pane()->bounds(), (rect{0, 0, 800, 400}));
    EXPECT_EQ(console.second_pane()->bounds(), (rect{0, 400, 800, 600}));
    // Stacked, the drag runs against the pointer: pulling the divider up grows the console.
    const SP<drag_handler> drag = console.drag_tracking_rect(1, press_at({10, 400}));
    ASSERT_NE(drag, nullptr);
    px_event_t up(px_event_mouse_move, nullptr);
    up.move.position = {10, 330};
    up.move.velocity = {0, 1000};
    drag->pointer_event(up);
    // The pointer at 330 leaves 600 - 330 = 270 below the divider, 70 more than before.
    EXPECT_EQ(console.position(), 270);
}

TEST(split_container, a_hidden_second_pane_leaves_the_whole_container_and_no_strip) {
    ui_scale_guard guard(1);
    split_fixture f;
    split_container& c = f.make(f.builder(300, value()));
    std::vector<resize_handle> handles;
    c.add_resize_handles(handles);
    ASSERT_EQ(handles.size(), 1u);
    // The strip reaches 3 units to either side of the divider at 300, over the full height.
    EXPECT_EQ(handles[0].bounds, (rect{297, 0, 303, 600}));

    auto hidden = f.builder(300, value());
    hidden->second_pane_visible = false;
    // The update has to lay the panes out again by itself, as no on_layout call follows. The
    // hidden pane stays in the container with empty bounds.
    hidden->update(c);
    EXPECT_EQ(c.first_pane()->bounds(), (rect{0, 0, 800, 600}));
    EXPECT_EQ(c.second_pane()->bounds(), (rect{0, 0, 0, 0}));
    handles.clear();
    c.add_resize_handles(handles);
    EXPECT_TRUE(handles.empty());
}

TEST(split_container, the_designated_pane_and_the_focus_commands) {
    ui_scale_guard guard(1);
    fake_window w;
    split_fixture f;
    const SP<control> root(new control);
    w.set_root_control(root.get());
    split_container& c = f.make(f.builder(300, value()));
    root->add_child(&c);
    // Focusing the container passes the focus on to a pane, the first one unless designated_pane
    // says otherwise.
    focus(c, root.get());
    EXPECT_EQ(c.focused_child(), c.first_pane());

    auto second = f.builder(300, value());
    second->designated_pane = 1;
    second->update(c);
    EXPECT_EQ(c.focused_child(), c.second_pane());

    // Replacing the first pane while the second is designated leaves the focus where it is.
    auto replaced = std::make_unique<split_container_builder>(
        300, value(), std::make_unique<beta_builder>(f.counts, "new first"),
        std::make_unique<beta_builder>(f.counts, "second"));
    // The first pane was built by an alpha_builder, so a beta_builder in its place forces a new
    // control instead of an update.
    replaced->designated_pane = 1;
    replaced->update(c);
    EXPECT_EQ(c.focused_child(), c.second_pane());
    EXPECT_EQ(label_of(c.first_pane()), "new first");

    // The focus is cleared at both levels, so the command has to restore the whole path: the pane
    // within the container and the container within the root.
    root->set_focused_child(nullptr);
    c.set_focused_child(nullptr);
    ASSERT_NE(c.find_command("focus_left"), nullptr);
    c.find_command("focus_left")->run(value());
    EXPECT_EQ(c.focused_child(), c.first_pane());
    EXPECT_EQ(root->focused_child(), &c) << "focused for the whole window";
    c.find_command("focus_right")->run(value());
    EXPECT_EQ(c.focused_child(), c.second_pane());
}

} // namespace
