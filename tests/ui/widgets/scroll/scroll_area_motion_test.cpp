// Scroll motion on a manual clock: arrival time whatever the distance, scroll_by adding up on the
// target, reversal without overshoot, the settings that make every scroll jump, and animated target
// sizes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/widgets/support/scroll_area_fixture.h"

namespace {

using scroll_motion = scroll_area_fixture;

TEST_F(scroll_motion, arrives_in_about_a_sixth_of_a_second_whatever_the_distance) {
    for (const double distance : {3.0, 40.0, 900.0, 20000.0}) {
        SCOPED_TRACE(distance);
        open({100, 30000});
        area->scroll_to({0, distance}, true, true);
        // Nothing moves before the first frame.
        EXPECT_EQ(offset().y, 0);
        double previous = 0;
        int ms = 0;
        bool running = true;
        while (running && ms < 1000) {
            running = frame();
            ms += frame_ms;
            EXPECT_GE(offset().y, previous);
            EXPECT_LE(offset().y, distance);
            previous = offset().y;
        }
        EXPECT_FALSE(running);
        EXPECT_GE(ms, 144);
        EXPECT_LE(ms, 184);
        EXPECT_EQ(offset().y, distance);
    }
}

TEST_F(scroll_motion, two_line_steps_in_quick_succession_end_two_lines_on) {
    open({100, 2000});
    content->step = {-1, 18};
    area->scroll_by({0, 18}, true, true);
    frame();
    frame();
    // The second step adds to the target, not to the position half way there.
    EXPECT_EQ(area->scroll_offset(false).y, 18);
    area->scroll_by({0, 18}, true, true);
    EXPECT_EQ(area->scroll_offset(false).y, 36);
    EXPECT_GT(settle(), 0);
    EXPECT_EQ(offset().y, 36);
}

TEST_F(scroll_motion, a_reversal_slows_down_turns_and_arrives_without_overshoot) {
    open({100, 5000});
    area->scroll_to({0, 1000}, true, false);
    run_for(64);
    const double at_reversal = offset().y;
    ASSERT_GT(at_reversal, 200);
    ASSERT_LT(at_reversal, 1000);
    area->scroll_to({0, 200}, true, false);
    std::vector<double> path;
    while (frame())
        path.push_back(offset().y);
    path.push_back(offset().y);
    // Still moving on at first: the speed turns instead of jumping.
    EXPECT_GT(path.front(), at_reversal);
    EXPECT_LT(path.size(), 60u);
    EXPECT_GE(*std::min_element(path.begin(), path.end()), 200);
    EXPECT_EQ(path.back(), 200);
}

TEST_F(scroll_motion, scrolls_jump_when_animation_is_off_anywhere) {
    struct jump_case {
        const char* what;
        bool animation_enabled = true;
        bool smooth_scroll = true;
        double scroll_speed = 1;
        bool smooth_scrolling = true;
        bool animate = true;
    };
    const jump_case cases[] = {
        {"animation_enabled false", false},
        {"smooth_scroll false", true, false},
        {"scroll_speed 0", true, true, 0},
        {"scroll_speed negative", true, true, -1},
        {"the area's smooth_scrolling off", true, true, 1, false},
        {"not asked to animate", true, true, 1, true, false},
    };
    for (const jump_case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_control_settings.animation_enabled = c.animation_enabled;
        ui_control_settings.smooth_scroll = c.smooth_scroll;
        ui_control_settings.scroll_speed = c.scroll_speed;
        open({100, 1000});
        area->smooth_scrolling = c.smooth_scrolling;
        area->scroll_to({0, 300}, c.animate, true);
        EXPECT_EQ(offset().y, 300);
        EXPECT_EQ(area->find_animation("scrolly"), nullptr);
    }
}

TEST_F(scroll_motion, a_jump_stops_a_running_animation) {
    open({100, 1000});
    area->scroll_to({0, 500}, true, true);
    frame();
    area->scroll_to({0, 100}, false, true);
    EXPECT_EQ(offset().y, 100);
    EXPECT_EQ(area->find_animation("scrolly"), nullptr);
    run_for(100);
    EXPECT_EQ(offset().y, 100);
}

TEST_F(scroll_motion, a_faster_scroll_speed_arrives_sooner) {
    ui_control_settings.scroll_speed = 4;
    open({100, 5000});
    area->scroll_to({0, 1000}, true, true);
    const int ms = settle();
    EXPECT_GT(ms, 0);
    EXPECT_LE(ms, 96);
    EXPECT_EQ(offset().y, 1000);
}

TEST_F(scroll_motion, target_size_keyframes_ease_between_sizes_and_end_after_the_last) {
    open({100, 100}, {100, 100});
    const double start = animation_time();
    // Given out of order: the first one given is shown at once, the animation runs in time order.
    const target_size_keyframe keyframes[] = {
        {start + 0.2, {100, 500}},
        {start + 0.1, {100, 300}},
        {start + 0.4, {100, 500}},
    };
    area->animate_target_size(keyframes, 3);
    EXPECT_EQ(area->forced_target_size(), (vec2{100, 500}));
    // Stored without asking for a layout; the next one uses it.
    area->mark_layout_dirty();
    area->update_layout();
    EXPECT_EQ(area->target_size(), (vec2{100, 500}));

    // Before the first keyframe nothing changes.
    clock.advance(50);
    EXPECT_TRUE(area->advance_animations(animation_time()));
    EXPECT_EQ(area->forced_target_size(), (vec2{100, 500}));
    // Half way from 300 to 500, smoothstep gives exactly half.
    clock.advance(100);
    EXPECT_TRUE(area->advance_animations(animation_time()));
    EXPECT_NEAR(area->forced_target_size().y, 400, 1e-9);
    // A quarter of the way: 300 + 200 × 0.15625.
    clock.set(clock.now_ms() - 25);
    EXPECT_TRUE(area->advance_animations(animation_time()));
    EXPECT_NEAR(area->forced_target_size().y, 331.25, 1e-9);
    // Equal neighbours hold their size.
    clock.set(100000 + 300);
    EXPECT_TRUE(area->advance_animations(animation_time()));
    EXPECT_EQ(area->forced_target_size(), (vec2{100, 500}));
    // After the last keyframe the content's own measure is used again.
    clock.set(100000 + 400);
    EXPECT_FALSE(area->advance_animations(animation_time()));
    EXPECT_EQ(area->forced_target_size(), scroll_area_control::unset_size);
    area->update_layout();
    EXPECT_EQ(area->target_size(), (vec2{100, 100}));
}

TEST_F(scroll_motion, a_forced_target_size_keeps_the_viewport_and_visible_rect) {
    open({100, 300}, {100, 100});
    const double start = animation_time();
    const target_size_keyframe keyframes[] = {{start, {100, 300}}, {start + 0.2, {100, 400}}};
    area->animate_target_size(keyframes, 2);
    area->mark_layout_dirty();
    area->update_layout();
    EXPECT_EQ(area->viewport().bounds(), (rect{0, 0, 100, 100}));
    EXPECT_EQ(area->visible_rect(), (rect{0, 0, 100, 100}));
}

TEST_F(scroll_motion, cancelling_or_replacing_a_target_size_animation) {
    open({100, 100});
    const double start = animation_time();
    const target_size_keyframe first[] = {{start + 0.1, {100, 300}}, {start + 0.2, {100, 400}}};
    area->animate_target_size(first, 2);
    // A replacement keeps its own first size: the one it replaces does not clear it on leaving.
    const target_size_keyframe second[] = {{start + 0.1, {100, 700}}, {start + 0.2, {100, 800}}};
    area->animate_target_size(second, 2);
    EXPECT_EQ(area->forced_target_size(), (vec2{100, 700}));
    area->cancel_target_size_animation();
    EXPECT_EQ(area->forced_target_size(), scroll_area_control::unset_size);
    EXPECT_EQ(area->find_animation("scroll_target_size"), nullptr);
}

} // namespace
