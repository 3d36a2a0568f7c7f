// The slider: where a press puts the puck, drags that keep the grab point and stop at the ends,
// the keyboard command, its preferred width, and a slider with no room to slide in.
#include "ui/builders/controls/slider_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/tree/drag_handler.h"

namespace {

// Keeps the drag the slider starts.
class drag_keeping_window : public fake_window {
public:
    // Holding the handler in an SP keeps it after begin_drag returns, so a test can feed it
    // pointer events itself.
    SP<drag_handler> drag;
    void begin_drag(drag_handler* h) override { drag = h; }
};

// A click count of 1 is used as the press, and 0 as the release that ends a drag.
px_event_t left_button(vec2 at, int32_t clicks) {
    px_event_t e(px_event_mouse_button, nullptr);
    e.button.button = px_button_left;
    e.button.click_count = clicks;
    e.button.position = at;
    return e;
}

px_event_t move_to(vec2 at) {
    px_event_t e(px_event_mouse_move, nullptr);
    e.move.position = at;
    return e;
}

class slider_control_test : public testing::Test {
protected:
    // A slider 112 wide at x 50 of the window: the puck (12) slides over 100 pixels.
    void open(double value, double slider_width = 112) {
        // Each value the slider reports lands in reported, so a test can tell a move from a press
        // that changed nothing.
        slider = new slider_control(value, [this](double v) { reported.push_back(v); });
        root = new control;
        window.set_root_control(root.get());
        root->set_bounds({0, 0, 400, 100});
        root->add_child(slider.get());
        slider->set_bounds({50, 10, 50 + slider_width, 30});
    }
    // The window lets go of the tree before the members are destroyed; window is declared first
    // and so goes last.
    void TearDown() override { window.set_root_control(nullptr); }

    drag_keeping_window window;
    SP<control> root;
    SP<slider_control> slider;
    std::vector<double> reported;
};

TEST_F(slider_control_test, a_press_on_the_puck_keeps_the_grab_point_while_dragging) {
    open(0.5);
    // The puck spans x 100..112 of the window; take it 3 pixels in.
    ASSERT_TRUE(slider->handle_event(left_button({103, 20}, 1)));
    EXPECT_TRUE(reported.empty()) << "the puck did not move";
    ASSERT_TRUE(window.drag);
    // Pointer x 123 less the grab offset 3 puts the puck's left edge at 120, or 70 within the
    // slider, and 70 / 100 gives 0.7. The change in y has no effect.
    EXPECT_EQ(window.drag->pointer_event(move_to({123, 25})), drag_answer::handled);
    EXPECT_DOUBLE_EQ(slider->slider_value(), 0.7);
    // puck_rect is in the slider's coordinates: 50 shifts it into the window and 3 is the grab
    // offset.
    EXPECT_DOUBLE_EQ(slider->puck_rect().x0 + 50 + 3, 123.0);
    EXPECT_EQ(window.drag->pointer_event(left_button({123, 25}, 0)), drag_answer::finished);
}

TEST_F(slider_control_test, a_press_on_the_track_centres_the_puck_and_drags_stop_at_the_ends) {
    open(0);
    // Window x 136 is 86 in the slider; less half the puck, 6, the left edge lands at 80 of 100.
    slider->handle_event(left_button({136, 20}, 1));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(reported[0], 0.8) << "centre (x 136) under the pointer";
    ASSERT_TRUE(window.drag);
    // Both targets lie far outside the 100 pixels of travel, so the value is held at 1 and then at
    // 0.
    window.drag->pointer_event(move_to({400, 20}));
    EXPECT_EQ(slider->slider_value(), 1);
    window.drag->pointer_event(move_to({-50, 20}));
    EXPECT_EQ(slider->slider_value(), 0);
}

TEST_F(slider_control_test, adjust_slider_steps_and_jumps_within_the_range) {
    struct step_case {
        double start;
        const char* args;
        double expected;
    };
    // One step is 0.05, so 0.98 would reach 1.03 and is held at 1. A jump ignores the step, and
    // arguments without a direction leave the value alone.
    const step_case cases[] = {
        {0.98, R"({"forward": true})", 1},
        {0.5, R"({"forward": false})", 0.45},
        {0.02, R"({"forward": false})", 0},
        {0.4, R"({"forward": false, "jump_to_end": true})", 0},
        {0.4, R"({"forward": true, "jump_to_end": true})", 1},
        {0.4, R"({})", 0.4},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.args);
        open(c.start);
        const json_parse_result args = parse_json(c.args);
        ASSERT_TRUE(args.ok());
        slider->run_command("adjust_slider", args.document, {});
        // Stepping by 0.05 is floating point arithmetic, so the result is compared with a
        // tolerance.
        EXPECT_NEAR(slider->slider_value(), c.expected, 1e-12);
    }
}

TEST_F(slider_control_test, preferred_width_comes_from_max_width_or_128) {
    const ui_scale_guard scale(2);
    open(0);
    // Widths are given unscaled: at scale 2 the default 128 becomes 256, and a maximum of 50
    // becomes 100.
    EXPECT_EQ(slider->measure({1000, 1000}).preferred, (vec2{256, 24}));
    slider->set_max_width(50);
    EXPECT_EQ(slider->measure({1000, 1000}).preferred, (vec2{100, 24}));
}

TEST_F(slider_control_test, a_slider_no_wider_than_its_puck_keeps_its_value) {
    // The room left for the 12 wide puck is -12, 0 and -4, so no position can be turned into a
    // value.
    for (const double w : {0.0, 12.0, 8.0}) {
        SCOPED_TRACE(w);
        reported.clear();
        open(0.3, w);
        // Calling handle_event directly delivers the press even where x 60 lies outside the
        // slider's bounds.
        slider->handle_event(left_button({60, 20}, 1));
        ASSERT_TRUE(window.drag);
        window.drag->pointer_event(move_to({90, 20}));
        EXPECT_EQ(slider->slider_value(), 0.3);
        EXPECT_TRUE(reported.empty());
    }
}

} // namespace
