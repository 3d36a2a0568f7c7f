// The focus highlight: where it goes, when it ends (focus moved away, focus moved deeper, time up),
// the fade of its colours over the last quarter second and its widths at a UI scale.
#include "core/concurrency/clock.h"
#include "platform/pixel_snap.h"
#include "render/support/recording_render_context.h"
#include "ui/builders/effects/focus_highlight.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/focus.h"
#include "ui/window/support/test_control.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test_support::recording_render_context;

// The tree is root with children a and b, and inner inside a. Each test starts with a focused and
// with time standing still until the manual clock is moved.
class focus_highlight : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before any highlight is shown, so that start times and fades
        // are measured on it.
        set_animation_clock(&clock);
        root = make_sp<test_control>("root");
        root->set_bounds({0, 0, 200, 100});
        for (SP<test_control>* c : {&a, &b, &inner}) {
            *c = make_sp<test_control>();
            (*c)->focusable = true;
        }
        a->set_bounds({10, 10, 110, 60});
        b->set_bounds({10, 70, 110, 90});
        inner->set_bounds({0, 0, 50, 20});
        a->add_child(inner.get());
        root->add_child(a.get());
        root->add_child(b.get());
        w.set_root_control(root.get());
        focus(*a);
        ASSERT_TRUE(is_focused(*a));
    }
    void TearDown() override {
        // The tests highlight only a and inner. Their animations are cancelled while the clock and
        // the tree are still in place; a control with no such animation is left as it is.
        for (control* c : {static_cast<control*>(a.get()), static_cast<control*>(inner.get())})
            c->cancel_animation("focus_highlight");
        // The clock is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture goes away.
        set_animation_clock(nullptr);
        w.set_root_control(nullptr);
    }

    // Looks at direct children only; other children, such as inner within a, are passed over by
    // the cast.
    static focus_highlight_control* highlight_in(control& c) {
        for (control* child = c.first_child(); child; child = child->next_sibling())
            if (auto* h = dynamic_cast<focus_highlight_control*>(child))
                return h;
        return nullptr;
    }
    // The animation stays owned by the control's list, so the returned pointer must not be used
    // once the animation is cancelled.
    static focus_highlight_animation* animation_of(control& c) {
        for (auto& running : c.animations())
            if (auto* found = dynamic_cast<focus_highlight_animation*>(running.get()))
                return found;
        return nullptr;
    }

    manual_tick_clock clock{100000};
    fake_window w;
    SP<test_control> root, a, b, inner;
};

TEST_F(focus_highlight, goes_to_the_deepest_focused_control_and_ends_with_the_focus) {
    int context = 0;
    show_focus_highlight(*root, &context);
    ASSERT_NE(highlight_in(*a), nullptr);
    focus_highlight_animation* running = animation_of(*a);
    ASSERT_NE(running, nullptr);
    // advance takes an absolute time and returns whether the animation goes on. Its life is one
    // second, and reaching exactly 1.0 already ends it.
    EXPECT_TRUE(running->advance(animation_time() + 0.5));
    EXPECT_FALSE(running->advance(animation_time() + 1.0)) << "time is up";

    focus(*b);
    // At 0.1 seconds there is plenty of time left, so only the lost focus can end it; b is not
    // inside a.
    EXPECT_FALSE(running->advance(animation_time() + 0.1)) << "the focus went elsewhere";
    a->cancel_animation("focus_highlight");
    EXPECT_EQ(highlight_in(*a), nullptr) << "the ended animation takes its highlight away";
}

TEST_F(focus_highlight, focus_moving_deeper_applies_it_again_there) {
    int context = 0;
    show_focus_highlight(*root, &context);
    focus_highlight_animation* running = animation_of(*a);
    ASSERT_NE(running, nullptr);
    // inner lies within a, so the focus is still in the highlighted control but no longer on its
    // deepest focused part. The old animation ends and inner gets a highlight of its own.
    focus(*inner);
    EXPECT_FALSE(running->advance(animation_time() + 0.1));
    EXPECT_NE(highlight_in(*inner), nullptr);
    EXPECT_NE(animation_of(*inner), nullptr);
}

TEST_F(focus_highlight, fades_over_the_last_quarter_second) {
    show_focus_highlight(*a, nullptr);
    focus_highlight_animation* running = animation_of(*a);
    ASSERT_NE(running, nullptr);
    struct row {
        int64_t after_ms;
        const char* band;
        const char* line;
    };
    // Alphas of 102 and 255, in the drawing interface's order (blue lowest).
    const row rows[] = {
        {0, "66 5e9ed6", "ff 5e9ed6"},
        {750, "66 5e9ed6", "ff 5e9ed6"},
        {875, "33 5e9ed6", "7f 5e9ed6"},
        {1000, "00 5e9ed6", "00 5e9ed6"},
    };
    int64_t at = 0;
    for (const row& c : rows) {
        // The clock moves by differences while the table holds times since the start, so the steps
        // are 0, 750, 125 and 125 ms.
        clock.advance(c.after_ms - at);
        at = c.after_ms;
        recording_render_context context;
        running->draw_over(context, {});
        const auto calls = context.calls_of("draw_rounded_rect");
        ASSERT_EQ(calls.size(), 2u);
        const auto has = [](const std::string& text, const char* colour) {
            std::string packed = colour;
            // The table separates alpha from colour for reading; the recorded text has them
            // joined, as in 665e9ed6.
            packed.erase(packed.find(' '), 1);
            return text.find(packed) != std::string::npos;
        };
        // At 875 ms half of the last 250 ms is left: 102 / 2 = 51 is 0x33, and 255 / 2 = 127.5 is
        // cut to 0x7f. The band is drawn first and the line over it.
        EXPECT_TRUE(has(calls[0].arguments, c.band)) << c.after_ms << ": " << calls[0].arguments;
        EXPECT_TRUE(has(calls[1].arguments, c.line)) << c.after_ms << ": " << calls[1].arguments;
    }
}

TEST_F(focus_highlight, widths_follow_the_ui_scale) {
    const double saved = ui_scale;
    ui_scale = 2;
    show_focus_highlight(*a, nullptr);
    recording_render_context context;
    animation_of(*a)->draw_over(context, {});
    // The global scale is restored before the checks, because a failed ASSERT leaves the test at
    // once and would carry the 2 into later tests.
    ui_scale = saved;
    const auto calls = context.calls_of("draw_rounded_rect");
    ASSERT_EQ(calls.size(), 2u);
    // At scale 2 the band's radius and width of 4 become 8, and the line's 1 becomes 2. The colon
    // in the pattern keeps a width such as 80 from matching.
    EXPECT_NE(calls[0].arguments.find("radii=8,8,8,8 border=8:"), std::string::npos) << calls[0].arguments;
    EXPECT_NE(calls[1].arguments.find("radii=2,2,2,2 border=2:"), std::string::npos) << calls[1].arguments;
    // rfind from position 0 tests for a prefix. The rectangle is in the control's own coordinates,
    // so a at 10..110 by 10..60 gives 100 by 50.
    EXPECT_EQ(calls[0].arguments.rfind("(0,0,100,50)", 0), 0u)
        << "the whole visible control: " << calls[0].arguments;
    // The line is inset by 6 on each side; with its width of 2 that reaches 8, the width of the
    // band.
    EXPECT_EQ(calls[1].arguments.rfind("(6,6,94,44)", 0), 0u) << "inside the band";
}

} // namespace
