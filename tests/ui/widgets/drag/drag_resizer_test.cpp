// Edge resizing: sticking to the default size (5 units to reach it when slow, 8 to leave it), a fast
// pass through it, double click, limits with their one-way cursors, Escape, and the handles' cursors.
#include "ui/widgets/drag/drag_resizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/resize_handle.h"

namespace {

// Feeds hand-made mouse and key events to an edge resizer and checks the size it sets, its cursor
// and its answers. The fixture's start makes a press and gives the resizer two callbacks that read
// and write the fixture's size; later moves go in through pointer_event and come back out through
// that field. The callbacks point at the fixture, so it has to outlive the resizer. The last test
// calls add_resize_handle directly with a pane and a size, without a drag.
px_mouse_button_event_t press_at(vec2 p, int32_t clicks = 1) {
    px_mouse_button_event_t b{};
    b.position = p;
    b.button = px_button_left;
    b.click_count = clicks;
    return b;
}

// The speed goes into the x part even for vertical moves.
px_event_t move_to(vec2 p, double speed) {
    px_event_t e(px_event_mouse_move, nullptr);
    e.move.position = p;
    e.move.velocity = {speed, 0};
    return e;
}

// A left pane 100 wide inside a 400 × 300 parent: limits 60 .. 350, default 150.
struct resize_fixture {
    SP<control> parent{new control};
    SP<control> pane{new control};
    // Stands apart from the pane's bounds: a drag changes this number while the pane here stays
    // 100 wide.
    double size = 100;

    resize_fixture() {
        parent->set_bounds({0, 0, 400, 300});
        parent->add_child(pane.get());
        pane->set_bounds({0, 0, 100, 300});
    }
    // Size changes are measured from the press. Pressing at x = 100 with size 100 makes the
    // pointer's x equal to the wanted size on edge 0.
    SP<drag_resizer> start(int32_t edge, vec2 at, int32_t clicks = 1, double default_size = 150) {
        return make_drag_resizer(
            *pane, [this] { return size; }, [this](double s) { size = s; }, 60, default_size, edge,
            press_at(at, clicks));
    }
};

TEST(drag_resizer, slow_moves_stick_to_the_default_size_and_need_eight_units_to_leave) {
    struct step {
        double x;
        double speed;
        double size;
    };
    // Press at x = 100 on the right edge of a left pane (edge code 0: size grows with x).
    const std::vector<step> steps = {
        {144.5, 100, 144}, // more than 5 short: follows the pointer
        {145, 100, 150},   // within 5: sticks
        {157, 100, 150},   // stuck: within 8 still holds
        {158.5, 100, 158}, // beyond 8: free again
        {153, 100, 150},   // free and slow: within 5 sticks again
    };
    resize_fixture f;
    const SP<drag_resizer> r = f.start(0, {100, 10});
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r->pointer_event(move_to({steps[i].x, 10}, steps[i].speed)), drag_answer::handled);
        EXPECT_EQ(f.size, steps[i].size);
    }
}

TEST(drag_resizer, a_fast_pass_does_not_stick_but_a_stuck_edge_holds_at_any_speed) {
    resize_fixture f;
    const SP<drag_resizer> r = f.start(0, {100, 10});
    // 148 is within 5 of the default, yet at speed 400 it is followed exactly.
    r->pointer_event(move_to({148, 10}, 400));
    EXPECT_EQ(f.size, 148);
    r->pointer_event(move_to({149, 10}, 100));
    EXPECT_EQ(f.size, 150);
    // 6 away is too far to start sticking but within the 8 that a stuck edge holds, and speed no
    // longer matters.
    r->pointer_event(move_to({156, 10}, 400));
    EXPECT_EQ(f.size, 150);
}

TEST(drag_resizer, limits_clamp_and_turn_the_cursor_one_way) {
    resize_fixture f;
    const SP<drag_resizer> r = f.start(0, {100, 10});
    // The two one-way values below add up to this one: 8 + 16 = 24.
    EXPECT_EQ(r->cursor(), 24);
    r->pointer_event(move_to({0, 10}, 1000));
    EXPECT_EQ(f.size, 60);
    EXPECT_EQ(r->cursor(), 16); // only larger
    // The wanted 390 is cut to 350, which is 50 less than the parent's width of 400.
    r->pointer_event(move_to({390, 10}, 1000));
    EXPECT_EQ(f.size, 350);
    EXPECT_EQ(r->cursor(), 8); // only smaller
    r->pointer_event(move_to({200, 10}, 1000));
    EXPECT_EQ(r->cursor(), 24);
}

TEST(drag_resizer, a_bottom_edge_runs_against_the_pointer_vertically) {
    resize_fixture f;
    const SP<drag_resizer> r = f.start(3, {10, 100});
    // Vertical edges have their own pair: 32 for only larger and 64 for only smaller, together 96.
    EXPECT_EQ(r->cursor(), 96);
    r->pointer_event(move_to({10, 80}, 1000)); // up by 20: 20 larger
    EXPECT_EQ(f.size, 120);
    // 100 down from the press would give 100 - 100 = 0, so the minimum of 60 holds.
    r->pointer_event(move_to({10, 200}, 1000));
    EXPECT_EQ(f.size, 60);
    EXPECT_EQ(r->cursor(), 32);
}

// A default outside the limits is not clamped to the nearer one: 380 is above 350 and still gives
// the minimum of 60, as does 0.
TEST(drag_resizer, double_click_resets_to_the_default_or_the_minimum) {
    for (const auto& [default_size, expected] :
         std::vector<std::pair<double, double>>{{150, 150}, {0, 60}, {380, 60}}) {
        SCOPED_TRACE(default_size);
        resize_fixture f;
        const SP<drag_resizer> r = f.start(0, {100, 10}, 2, default_size);
        // The size is already reset when the resizer is made, before any event reaches it; the
        // next move only ends the drag.
        EXPECT_EQ(f.size, expected);
        EXPECT_EQ(r->pointer_event(move_to({200, 10}, 0)), drag_answer::finished);
        EXPECT_EQ(f.size, expected);
    }
}

TEST(drag_resizer, escape_and_release_end_it_keeping_the_size) {
    resize_fixture f;
    const SP<drag_resizer> r = f.start(0, {100, 10});
    r->pointer_event(move_to({130, 10}, 1000));
    px_event_t other(px_event_key, nullptr);
    other.key.down = true;
    other.key.key_code = 'A';
    EXPECT_EQ(r->pointer_event(other), drag_answer::not_taken);
    px_event_t escape(px_event_key, nullptr);
    escape.key.down = true;
    escape.key.key_code = px_key_escape;
    // Escape keeps the 130 reached so far and does not go back to the 100 from before the drag.
    EXPECT_EQ(r->pointer_event(escape), drag_answer::finished);
    EXPECT_EQ(f.size, 130);

    px_event_t release(px_event_mouse_button, nullptr);
    release.button = press_at({0, 0}, 0);
    EXPECT_EQ(r->pointer_event(release), drag_answer::finished);
}

TEST(add_resize_handle, the_cursor_shows_which_ways_the_pane_can_go) {
    // The handle bounds checked below are plain units, which holds at scale 1; the object stays
    // alive to the end of the test.
    const ui_scale_guard scale(1);
    struct row {
        int32_t edge;
        double size;
        int32_t cursor;
    };
    // Limits 60 .. 350 (horizontal) and 60 .. 250 (vertical).
    const std::vector<row> rows = {
        {0, 100, 24}, {0, 60, 16},  {1, 350, 8},  {1, 40, 16}, {2, 100, 96},
        {3, 60, 32},  {2, 250, 64}, {3, 260, 64}, {0, 350, 8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.edge << " " << r.size);
        resize_fixture f;
        std::vector<resize_handle> list;
        add_resize_handle(*f.pane, r.size, 60, r.edge, 7, list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].cursor, r.cursor);
        EXPECT_EQ(list[0].id, 7);
        // The handle belongs to the parent, not the pane, and part of it lies outside the pane.
        EXPECT_EQ(list[0].owner.get(), f.parent.get());
    }

    resize_fixture f;
    std::vector<resize_handle> list;
    add_resize_handle(*f.pane, 100, 60, 1, 0, list);
    // Six units wide, three on each side of the pane's border at x = 100; the next one does the
    // same around y = 300.
    EXPECT_EQ(list[0].bounds, (rect{97, 0, 103, 300}));
    add_resize_handle(*f.pane, 100, 60, 3, 0, list);
    EXPECT_EQ(list[1].bounds, (rect{0, 297, 100, 303}));
    // Below the minimum and above the limit at once: no handle.
    add_resize_handle(*f.pane, 360, 380, 0, 0, list);
    // add_resize_handle appends, so the two handles from before are still there and the third call
    // added none.
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
