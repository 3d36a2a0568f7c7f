// The fold buttons of a text control on the manual animation clock: one per foldable visible
// line, folding and unfolding by click, "expanded" following the folds, and the show and fade
// states as the pointer comes and goes.
#include "core/concurrency/clock.h"
#include "text/view/control/fold_button_control.h"
#include "text/view/support/folding_fixture.h"
#include "ui/controls/tree/animation_clock.h"

#include <gtest/gtest.h>

namespace {

using test_support::folding_fixture;

// The loaded text has one foldable line, "a", whose indented lines "b" and "c" follow it. That is
// why the tests expect one button at most and use index 0.
class fold_buttons : public folding_fixture {
protected:
    void SetUp() override {
        folding_fixture::SetUp();
        set_animation_clock(&clock);
        f->load("a\n  b\n  c\nd|");
    }
    void TearDown() override {
        // The animation clock is global and points at a member of this fixture, so it is unset
        // before the fixture goes.
        set_animation_clock(nullptr);
        folding_fixture::TearDown();
    }
    skyline_text_control& control() { return *f->control; }
    double now() { return animation_time(); }
    // A pointer move over the gutter at the given speed.
    void move_over_gutter(double speed) {
        // The position is one unit inside the control's left edge, which is in the gutter. Only
        // the horizontal speed varies between calls.
        px_event_t e{};
        e.kind = px_event_mouse_move;
        e.move.position = {control().bounds().x0 + 1, 5};
        e.move.velocity = {speed, 0};
        control().handle_event(e);
    }

    manual_tick_clock clock{5000};
};

TEST_F(fold_buttons, without_fading_buttons_show_at_full_opacity) {
    f->set("fade_fold_buttons", value(false));
    control().update_fold_buttons();
    ASSERT_EQ(control().fold_buttons().size(), 1u);
    EXPECT_EQ(control().fold_buttons()[0]->opacity(), 1.0f);
    // False means that nothing is left to animate, so no further frame is needed.
    EXPECT_FALSE(control().update_fold_button_opacity(now()));
    f->set("fold_buttons", value(false));
    control().update_fold_buttons();
    EXPECT_TRUE(control().fold_buttons().empty());
}

TEST_F(fold_buttons, hidden_buttons_show_after_a_hover_and_fade_after_leaving) {
    control().update_fold_buttons();
    EXPECT_TRUE(control().fold_buttons().empty()) << "hidden until the pointer comes";
    // The states seen in these tests are 1 for about to show, 0 for shown, 2 for fading out and 3
    // for hidden. In state 1 the button already exists, but at opacity 0.
    move_over_gutter(0);
    EXPECT_EQ(control().fold_button_state, 1);
    ASSERT_EQ(control().fold_buttons().size(), 1u);
    EXPECT_EQ(control().fold_buttons()[0]->opacity(), 0.0f);
    clock.advance(50);
    EXPECT_FALSE(control().update_fold_button_opacity(now()));
    EXPECT_EQ(control().fold_button_state, 0);
    EXPECT_EQ(control().fold_buttons()[0]->opacity(), 1.0f);

    // Leaving fades over 0.18 s: half way the smoothstep is at one half.
    control().mouse_exit();
    EXPECT_EQ(control().fold_button_state, 2);
    clock.advance(90);
    EXPECT_TRUE(control().update_fold_button_opacity(now()));
    EXPECT_NEAR(control().fold_buttons()[0]->opacity(), 0.5f, 1e-4);
    // Coming back during the fade shows them again.
    move_over_gutter(500);
    // A fast move during the fade only leads back to state 1. The slow move after it completes the
    // showing at once, without the clock advancing.
    EXPECT_EQ(control().fold_button_state, 1);
    move_over_gutter(30);
    EXPECT_EQ(control().fold_button_state, 0);
    control().mouse_exit();
    // 200 ms is past the 180 ms fade, so the update ends it: it returns false, and the state goes
    // from 2 to 3.
    clock.advance(200);
    EXPECT_FALSE(control().update_fold_button_opacity(now()));
    EXPECT_EQ(control().fold_button_state, 3);
    EXPECT_EQ(control().fold_buttons()[0]->opacity(), 0.0f);
}

TEST_F(fold_buttons, leaving_while_about_to_show_hides_without_a_fade) {
    move_over_gutter(0);
    ASSERT_EQ(control().fold_button_state, 1);
    control().mouse_exit();
    // Nothing was visible yet in state 1, so leaving skips the fading state 2 and there is nothing
    // to animate.
    EXPECT_EQ(control().fold_button_state, 3);
    EXPECT_FALSE(control().update_fold_button_opacity(now()));
}

TEST_F(fold_buttons, a_click_folds_and_a_second_unfolds) {
    f->set("fade_fold_buttons", value(false));
    control().update_fold_buttons();
    ASSERT_EQ(control().fold_buttons().size(), 1u);
    SP<fold_button_control> button = control().fold_buttons()[0];
    EXPECT_TRUE(button->attributes() & fold_button_expanded);
    button->click();
    ASSERT_EQ(f->view->folds().size(), 1u);
    // The fold starts at the end of the first line and stops before the line break ahead of "d",
    // so "a" and "d" stay on lines of their own.
    EXPECT_EQ(f->buffer->region_text(f->view->folds()[0]), "\n  b\n  c");
    // The buttons are brought up to date after each change of the folds, and the list is read
    // again rather than relying on the button held from before.
    control().update_fold_buttons();
    ASSERT_EQ(control().fold_buttons().size(), 1u);
    EXPECT_FALSE(control().fold_buttons()[0]->attributes() & fold_button_expanded);
    control().fold_buttons()[0]->click();
    EXPECT_TRUE(f->view->folds().empty());
    control().update_fold_buttons();
    EXPECT_TRUE(control().fold_buttons()[0]->attributes() & fold_button_expanded);
}

TEST_F(fold_buttons, a_button_without_a_known_end_does_nothing) {
    f->set("fade_fold_buttons", value(false));
    control().update_fold_buttons();
    ASSERT_EQ(control().fold_buttons().size(), 1u);
    // An end of -1 stands for a region whose end is not known. The click must leave the folds
    // alone instead of folding up to that value.
    control().fold_buttons()[0]->region = {0, -1, -1.0};
    control().fold_buttons()[0]->click();
    EXPECT_TRUE(f->view->folds().empty());
}

} // namespace
