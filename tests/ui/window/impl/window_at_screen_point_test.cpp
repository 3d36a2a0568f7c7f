// Finding the window under a screen point: client areas only, half-open edges, the most recently
// focused first, the drag image and hidden windows passed over.
#include "ui/window/impl/window_at_screen_point.h"

#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "ui/controls/tree/control.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"
#include "ui/window/support/window_test_support.h"

namespace {

class window_at_point_test : public window_test {
protected:
    // A at (100, 100) 200 × 100; B at (250, 150) 200 × 100, focused after A.
    void SetUp() override {
        window_test::SetUp();
        a = open(new control);
        b = open(new control);
        ASSERT_TRUE(a && b);
        px_headless_configure_window(a->native_window(), 100, 100, 200, 100);
        px_headless_configure_window(b->native_window(), 250, 150, 200, 100);
        pump();
        move_window_to_end(b);
    }
    window_impl* a = nullptr;
    window_impl* b = nullptr;
};

TEST_F(window_at_point_test, the_latest_window_holding_the_point_wins) {
    EXPECT_EQ(window_at_screen_point({100, 100}), a);
    EXPECT_EQ(window_at_screen_point({299, 199}), b); // in both: B came later
    EXPECT_EQ(window_at_screen_point({260, 120}), a);
    EXPECT_EQ(window_at_screen_point({450, 200}), nullptr); // right edge is outside
    EXPECT_EQ(window_at_screen_point({50, 50}), nullptr);
    move_window_to_end(a);
    EXPECT_EQ(window_at_screen_point({299, 199}), a);
}

TEST_F(window_at_point_test, the_drag_image_and_hidden_windows_are_passed_over) {
    EXPECT_EQ(window_at_screen_point({299, 199}, b->native_window()), a);
    px_hide_window(b->native_window());
    pump();
    EXPECT_EQ(window_at_screen_point({299, 199}), a);
}

} // namespace
