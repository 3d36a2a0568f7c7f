// Wheel and touchpad input of scroll areas: Shift and the horizontal-wheel flag, the axis lock over
// recent motion, modifiers left to the bindings, phases, and the remainder handed to an enclosing
// area in its own unit.
#include <cmath>

#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/widgets/scroll/scroll_bar_control.h"
#include "ui/widgets/support/scroll_area_fixture.h"

namespace {

px_event_t wheel_event(vec2 ticks, vec2 lines, uint32_t modifiers = 0) {
    px_event_t e(px_event_scroll, nullptr);
    e.scroll.position = {10, 10};
    e.scroll.wheel_x = ticks.x;
    e.scroll.wheel_y = ticks.y;
    e.scroll.lines_x = lines.x;
    e.scroll.lines_y = lines.y;
    e.scroll.modifiers = modifiers;
    return e;
}

// A touchpad: pixel deltas without wheel ticks.
px_event_t touchpad_event(vec2 pixels, int32_t phase = 0, uint32_t modifiers = 0) {
    px_event_t e(px_event_scroll, nullptr);
    e.scroll.position = {10, 10};
    e.scroll.dip_x = pixels.x;
    e.scroll.dip_y = pixels.y;
    e.scroll.phase = phase;
    e.scroll.modifiers = modifiers;
    return e;
}

class scroll_wheel : public scroll_area_fixture {
protected:
    void SetUp() override {
        scroll_area_fixture::SetUp();
        // Each wheel step lands at once, so offsets can be read right after it.
        ui_control_settings.smooth_scroll = false;
    }
    // The line step is 10 both ways.
    void open_lines(vec2 content_size, vec2 area_size = {100, 100}) {
        open(content_size, area_size);
        content->step = {10, 10};
    }
};

TEST_F(scroll_wheel, shift_turns_a_vertical_wheel_sideways_but_not_a_tilt_wheel) {
    struct wheel_case {
        const char* what;
        vec2 ticks;
        vec2 lines;
        uint32_t modifiers;
        bool horizontal_wheel;
        vec2 expected;
    };
    const wheel_case cases[] = {
        {"plain wheel", {0, 1}, {0, 3}, 0, false, {0, 30}},
        {"shift wheel", {0, 1}, {0, 3}, px_mod_shift, false, {30, 0}},
        {"horizontal_wheel area", {0, 1}, {0, 3}, 0, true, {30, 0}},
        {"shift with a button held", {0, 1}, {0, 3}, px_mod_shift | px_mod_left_button, false, {30, 0}},
        {"tilt wheel", {1, 0}, {3, 0}, 0, false, {30, 0}},
        {"shift tilt wheel", {1, 0}, {3, 0}, px_mod_shift, false, {30, 0}},
    };
    for (const wheel_case& c : cases) {
        SCOPED_TRACE(c.what);
        open_lines({1000, 1000});
        area->horizontal_wheel = c.horizontal_wheel;
        px_event_t e = wheel_event(c.ticks, c.lines, c.modifiers);
        EXPECT_TRUE(area->handle_event(e));
        EXPECT_EQ(offset(), c.expected);
    }
}

TEST_F(scroll_wheel, a_stroke_that_is_mostly_one_axis_locks_to_it_for_a_fifth_of_a_second) {
    open_lines({1000, 1000});
    // Mostly downwards: the sideways part is dropped.
    px_event_t down = touchpad_event({0, 40});
    area->handle_event(down);
    px_event_t diagonal = touchpad_event({6, 20});
    area->handle_event(diagonal);
    EXPECT_EQ(offset(), (vec2{0, 60}));
    // Once the earlier samples are older than 0.2 s, a diagonal stroke moves both ways.
    clock.advance(250);
    px_event_t later = touchpad_event({20, 20});
    area->handle_event(later);
    EXPECT_EQ(offset(), (vec2{20, 80}));
    // A sideways stroke locks to x in the same way.
    clock.advance(250);
    px_event_t sideways = touchpad_event({30, 4});
    area->handle_event(sideways);
    EXPECT_EQ(offset(), (vec2{50, 80}));
}

TEST_F(scroll_wheel, the_end_of_a_gesture_forgets_the_locked_axis) {
    open_lines({1000, 1000});
    px_event_t down = touchpad_event({0, 40});
    area->handle_event(down);
    px_event_t end = touchpad_event({0, 0}, 4);
    area->handle_event(end);
    px_event_t diagonal = touchpad_event({20, 20});
    area->handle_event(diagonal);
    EXPECT_EQ(offset(), (vec2{20, 60}));
}

TEST_F(scroll_wheel, ctrl_wheel_is_left_to_the_bindings_but_a_touchpad_still_scrolls) {
    open_lines({1000, 1000});
    px_event_t ctrl = wheel_event({0, 1}, {0, 3}, px_mod_ctrl);
    EXPECT_FALSE(area->handle_event(ctrl));
    EXPECT_EQ(offset(), (vec2{0, 0}));
    // Untouched for whoever handles it next.
    EXPECT_EQ(ctrl.scroll.lines_y, 3);
    px_event_t alt_shift = wheel_event({0, 1}, {0, 3}, px_mod_alt | px_mod_shift);
    EXPECT_FALSE(area->handle_event(alt_shift));
    EXPECT_EQ(offset(), (vec2{0, 0}));
    px_event_t pinch = touchpad_event({0, 25}, 0, px_mod_ctrl);
    EXPECT_TRUE(area->handle_event(pinch));
    EXPECT_EQ(offset(), (vec2{0, 25}));
}

TEST_F(scroll_wheel, phase_events_answer_false_and_bracket_an_overlay_press) {
    open_lines({1000, 1000});
    area->set_overlay(true);
    area->update_layout();
    px_event_t begin = touchpad_event({0, 5}, 1);
    EXPECT_FALSE(area->handle_event(begin));
    EXPECT_EQ(offset(), (vec2{0, 5}));
    EXPECT_EQ(area->bar_press_count(), 1);
    px_event_t middle = touchpad_event({0, 5});
    EXPECT_TRUE(area->handle_event(middle));
    px_event_t end = touchpad_event({0, 0}, 4);
    EXPECT_FALSE(area->handle_event(end));
    EXPECT_EQ(area->bar_press_count(), 0);
}

TEST_F(scroll_wheel, a_content_that_scrolls_nowhere_keeps_the_whole_delta) {
    open_lines({1000, 1000});
    content->vertical = false;
    content->horizontal = false;
    px_event_t e = wheel_event({0, 1}, {0, 3});
    EXPECT_FALSE(area->handle_event(e));
    EXPECT_EQ(e.scroll.lines_y, 3);
}

// An inner area inside an outer one's content: the wheel goes to the inner one first, and what it
// cannot use reaches the outer one through the same event.
class nested_wheel : public scroll_wheel {
protected:
    void SetUp() override {
        scroll_wheel::SetUp();
        open_lines({100, 1000}, {100, 200});
        inner_content = new fake_scroll_target({100, 300});
        inner_content->step = {10, 5};
        inner = new scroll_area_control(inner_content.get(), inner_content.get());
        content->add_child(inner.get());
        inner->set_bounds({0, 0, 100, 100});
        inner->update_layout();
    }
    bool wheel(px_event_t e) {
        control_message message;
        message.event = &e;
        return dispatch_pointer_message(message_kind::event, message, *area, {20, 20}) != nullptr;
    }

    SP<fake_scroll_target> inner_content;
    SP<scroll_area_control> inner;
};

TEST_F(nested_wheel, an_inner_area_at_its_end_hands_the_whole_delta_on) {
    inner->scroll_to({0, 200}, false, true);
    ASSERT_EQ(inner->scroll_offset(true).y, 200);
    EXPECT_TRUE(wheel(wheel_event({0, 1}, {0, 3})));
    EXPECT_EQ(inner->scroll_offset(true).y, 200);
    // Three of the outer content's lines.
    EXPECT_EQ(offset(), (vec2{0, 30}));
}

TEST_F(nested_wheel, a_partial_use_hands_the_rest_on_in_its_own_unit) {
    inner->scroll_to({0, 190}, false, true);
    // Four inner lines of 5 are 20; 10 of them fit, the other 10 are 2 lines, 20 for the outer area.
    px_event_t e = wheel_event({0, 1}, {0, 4});
    EXPECT_TRUE(wheel(e));
    EXPECT_EQ(inner->scroll_offset(true).y, 200);
    EXPECT_EQ(offset(), (vec2{0, 20}));

    // Pixels stay pixels.
    inner->scroll_to({0, 180}, false, true);
    area->scroll_to({0, 0}, false, true);
    EXPECT_TRUE(wheel(touchpad_event({0, 50})));
    EXPECT_EQ(inner->scroll_offset(true).y, 200);
    EXPECT_EQ(offset(), (vec2{0, 30}));
}

TEST_F(nested_wheel, shift_wheel_reaches_the_outer_area_sideways_too) {
    content->resize({1000, 1000});
    area->update_layout();
    inner_content->horizontal = false;
    EXPECT_TRUE(wheel(wheel_event({0, 1}, {0, 3}, px_mod_shift)));
    EXPECT_EQ(inner->scroll_offset(true), (vec2{0, 0}));
    EXPECT_EQ(offset(), (vec2{30, 0}));
}

TEST_F(nested_wheel, nothing_left_when_the_inner_area_takes_it_all) {
    px_event_t e = wheel_event({0, 1}, {0, 3});
    EXPECT_TRUE(wheel(e));
    EXPECT_EQ(inner->scroll_offset(true).y, 15);
    EXPECT_EQ(offset(), (vec2{0, 0}));
}

} // namespace
