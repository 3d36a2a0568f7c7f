// The hover aspect: a hover message 400 ms after the last move with movement, cancelled by input in
// between, not restarted by a move without movement.
#include "ui/window/support/window_test_support.h"

namespace {

class window_hover_aspect_test : public window_test {
protected:
    // The child covers both (30, 30) and (40, 40), the points the tests move to, so a hover can
    // reach either the child or the root behind it.
    void SetUp() override {
        window_test::SetUp();
        root = new test_control("root", &notes);
        child = new test_control("child", &notes);
        root->add_child(child.get());
        child->set_bounds({20, 20, 80, 80});
        w = open(root.get());
        ASSERT_NE(w, nullptr);
        native = w->native_window();
    }

    void wait(int ms) {
        clock.advance(ms);
        pump();
    }

    // Counts both controls, so a zero shows that the hover went to neither of them.
    int hovers() const { return int(child->hovers.size() + root->hovers.size()); }

    SP<test_control> root, child;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

TEST_F(window_hover_aspect_test, a_resting_pointer_hovers_after_400_ms) {
    px_headless_motion(native, {30, 30});
    pump();
    wait(200);
    px_headless_motion(native, {40, 40}); // restarts the delay
    pump();
    // The second move came at 200 ms, so the hover is due at 600. This wait ends at 599 and the
    // next one reaches it; without the restart it would have come at 400.
    wait(399);
    EXPECT_EQ(hovers(), 0);
    wait(1);
    ASSERT_EQ(child->hovers.size(), 1u); // the deepest control took it
    // A pointer at whole pixel 40 is reported at the pixel's middle, 40.5.
    EXPECT_EQ(child->hovers[0].x, 40.5);
    EXPECT_EQ(child->hovers[0].y, 40.5);
    EXPECT_TRUE(root->hovers.empty());
    // The hover comes once for each rest; staying still longer brings no second one.
    wait(1000);
    EXPECT_EQ(hovers(), 1);
}

TEST_F(window_hover_aspect_test, input_in_between_cancels_the_hover) {
    struct cancel_case {
        const char* what;
        std::function<void()> input;
    };
    const cancel_case cases[] = {
        {"a key press", [&] { px_headless_key(native, 'a', true, 0); }},
        {"a scroll",
         [&] {
             px_headless_wheel(native, {40, 40}, 0, 1);
         }},
        {"a button",
         [&] {
             px_headless_button(native, px_button_left, true, {40, 40});
         }},
        {"the pointer leaving", [&] { px_headless_leave(native); }},
        {"a typed character", [&] { px_headless_text(native, "a"); }},
        {"the focus leaving",
         [&] {
             // The window is given the focus first, so that taking it away is a real change.
             px_headless_focus(native, true);
             pump();
             px_headless_focus(native, false);
         }},
        {"a resize", [&] { px_headless_configure_window(native, 0, 0, 320, 240); }},
    };
    for (const cancel_case& c : cases) {
        child->hovers.clear();
        // Two different points make the second move a real movement, even when the round before
        // left the pointer at (40, 40).
        px_headless_motion(native, {30, 30});
        pump();
        px_headless_motion(native, {40, 40});
        pump();
        wait(200);
        c.input();
        pump();
        // Ends 600 ms after the last move, well past the 400 at which a hover that was not
        // cancelled would have come.
        wait(400);
        EXPECT_EQ(hovers(), 0) << c.what;
        // Lets go of the button pressed in one of the cases, so that it is not still held in later
        // rounds.
        px_headless_button(native, px_button_left, false, {40, 40});
        pump();
    }
}

TEST_F(window_hover_aspect_test, a_move_without_movement_does_not_restart_the_delay) {
    px_headless_motion(native, {40, 40});
    pump();
    wait(300);
    // Handed directly to the window with only its position filled in. The position differs from
    // the last one, yet the delay keeps counting from the first move: 300 + 100 reaches 400, while
    // a restart would put the hover at 700.
    px_event_t still(px_event_mouse_move, native);
    still.move.position = {41, 41};
    w->handle_event(&still);
    wait(100);
    EXPECT_EQ(hovers(), 1);
}

} // namespace
