// Overlay bars on a manual clock: shown on activity, held for 0.45 s, faded by smoothstep over
// 0.15 s; hovering keeps them and shows the hovered bar's track; mismatched hover notices hide them.
#include "ui/widgets/scroll/scroll_bar_control.h"
#include "ui/widgets/support/scroll_area_fixture.h"

namespace {

class scroll_overlay : public scroll_area_fixture {
protected:
    void SetUp() override {
        scroll_area_fixture::SetUp();
        ui_control_settings.smooth_scroll = false;
        // Content larger both ways: both bars show, 10 thick.
        open({1000, 1000});
        area->vertical_bar_thickness();
        area->horizontal_bar_thickness();
        area->vertical_bar()->puck().set_content_margin({5, 5, 5, 5});
        area->horizontal_bar()->puck().set_content_margin({5, 5, 5, 5});
        area->set_overlay(true);
        area->update_layout();
        ASSERT_NE(area->vertical_bar(), nullptr);
        ASSERT_NE(area->horizontal_bar(), nullptr);
    }

    scroll_bar_control& v() { return *area->vertical_bar(); }
    scroll_bar_control& h() { return *area->horizontal_bar(); }
    // Pucks, then the vertical bar (and its track), then the horizontal one.
    void expect_opacities(float pucks, float vertical_bar, float horizontal_bar) {
        EXPECT_FLOAT_EQ(v().puck().opacity(), pucks);
        EXPECT_FLOAT_EQ(h().puck().opacity(), pucks);
        EXPECT_FLOAT_EQ(v().opacity(), vertical_bar);
        EXPECT_FLOAT_EQ(v().track().opacity(), vertical_bar);
        EXPECT_FLOAT_EQ(h().opacity(), horizontal_bar);
        EXPECT_FLOAT_EQ(h().track().opacity(), horizontal_bar);
    }
    // Advances the clock to the time after the reveal and runs one frame there.
    void at(int ms_after_reveal) {
        clock.set(revealed_at_ + ms_after_reveal);
        area->advance_animations(animation_time());
    }
    void reveal() {
        revealed_at_ = clock.now_ms();
        area->scroll_by({0, 10}, false, true);
    }

    int64_t revealed_at_ = 0;
};

TEST_F(scroll_overlay, bars_start_hidden_then_hold_for_045_s_and_fade_over_015_s) {
    expect_opacities(0, 0, 0);
    reveal();
    EXPECT_EQ(area->fade_state(), 1);
    at(8);
    expect_opacities(1, 0, 0);
    at(449);
    expect_opacities(1, 0, 0);
    // Smoothstep: 60 ms into the fade (e = 0.6) gives 0.648, half way one half.
    at(510);
    EXPECT_NEAR(v().puck().opacity(), 0.648, 1e-6);
    at(525);
    EXPECT_NEAR(v().puck().opacity(), 0.5, 1e-6);
    at(601);
    expect_opacities(0, 0, 0);
    EXPECT_EQ(area->fade_state(), 0);
    EXPECT_EQ(area->find_animation("opacity"), nullptr);
}

TEST_F(scroll_overlay, more_activity_restarts_the_hold) {
    reveal();
    at(400);
    reveal();
    at(400);
    expect_opacities(1, 0, 0);
    at(700);
    expect_opacities(0, 0, 0);
}

TEST_F(scroll_overlay, hovering_keeps_both_shown_with_the_track_only_on_the_hovered_bar) {
    reveal();
    area->bar_hover_changed(&h(), true);
    EXPECT_EQ(area->fade_state(), 2);
    at(5000);
    expect_opacities(1, 0, 1);
    // Moving over to the vertical bar: the exit comes first.
    area->bar_hover_changed(&h(), false);
    area->bar_hover_changed(&v(), true);
    expect_opacities(1, 1, 0);
    // Leaving it: hidden 0.6 s later.
    area->bar_hover_changed(&v(), false);
    revealed_at_ = clock.now_ms();
    at(440);
    expect_opacities(1, 1, 0);
    at(610);
    expect_opacities(0, 0, 0);
}

TEST_F(scroll_overlay, negative_counts_hide_the_bars) {
    reveal();
    at(8);
    expect_opacities(1, 0, 0);
    // An exit without its enter.
    area->bar_hover_changed(&v(), false);
    EXPECT_EQ(area->bar_hover_count(), -1);
    expect_opacities(0, 0, 0);
    at(16);
    expect_opacities(0, 0, 0);
}

TEST_F(scroll_overlay, a_press_holds_the_bars_until_it_ends_then_they_fade) {
    area->overlay_press(true);
    at(3000);
    expect_opacities(1, 0, 0);
    area->overlay_press(false);
    revealed_at_ = clock.now_ms();
    at(300);
    expect_opacities(1, 0, 0);
    at(610);
    expect_opacities(0, 0, 0);
    // The press count never goes below 0.
    area->overlay_press(false);
    EXPECT_EQ(area->bar_press_count(), 0);
}

TEST_F(scroll_overlay, leaving_the_area_ends_a_press) {
    area->overlay_press(true);
    EXPECT_FALSE(area->mouse_exit());
    EXPECT_EQ(area->bar_press_count(), 0);
}

TEST_F(scroll_overlay, pointer_motion_keeps_visible_bars_and_a_slow_pass_over_the_horizontal_bar_reveals) {
    const rect bar = h().bounds();
    px_event_t over(px_event_mouse_move, nullptr);
    over.move.position = {(bar.x0 + bar.x1) / 2, (bar.y0 + bar.y1) / 2};
    over.move.velocity = {100, 0};
    // Hidden bars stay hidden without hover_reveal.
    area->handle_event(over);
    EXPECT_EQ(area->fade_state(), 0);
    area->set_hover_reveal(true);
    // Too fast.
    over.move.velocity = {400, 0};
    area->handle_event(over);
    EXPECT_EQ(area->fade_state(), 0);
    over.move.velocity = {100, 0};
    area->handle_event(over);
    EXPECT_EQ(area->fade_state(), 1);

    // Any motion keeps shown bars shown.
    revealed_at_ = clock.now_ms();
    at(400);
    px_event_t elsewhere(px_event_mouse_move, nullptr);
    elsewhere.move.position = {10, 10};
    elsewhere.move.velocity = {2000, 0};
    area->handle_event(elsewhere);
    revealed_at_ = clock.now_ms();
    at(400);
    expect_opacities(1, 0, 0);
}

TEST_F(scroll_overlay, without_overlay_hover_is_counted_but_nothing_fades) {
    area->set_overlay(false);
    area->update_layout();
    area->bar_hover_changed(&v(), true);
    EXPECT_EQ(area->bar_hover_count(), 1);
    reveal();
    EXPECT_EQ(area->fade_state(), 0);
    EXPECT_FLOAT_EQ(v().opacity(), 1);
    EXPECT_FLOAT_EQ(v().puck().opacity(), 1);
}

} // namespace
