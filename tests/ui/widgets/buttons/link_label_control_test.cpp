// Link labels on a headless window: the press tracking they lend (a click only on a release over
// the link, Escape cancels, no look left behind) and the hand cursor.
#include "ui/widgets/buttons/link_label_control.h"

#include "ui/controls/support/fake_window.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/buttons/button_press_drag_handler.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

namespace attr = theme_attribute;

// A 200 x 100 window whose root holds the link at (20, 20)-(100, 40).
class link_label_test : public window_test {
protected:
    // The callback is set for every test here; the one about a link without a click removes it
    // again.
    void SetUp() override {
        window_test::SetUp();
        root = new counting_parent;
        link = new link_label_control("Open");
        root->add_child(link.get());
        w = open(root.get());
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        link->set_bounds({20, 20, 100, 40});
        link->on_click = [this] { ++clicks; };
    }

    void press(vec2 p, int32_t b = px_button_left) { pointer_press(native, p, b); }
    void release(vec2 p, int32_t b = px_button_left) { pointer_release(native, p, b); }
    void move(vec2 p) { pointer_move(native, p); }
    // Tests a single attribute bit, so hover and pressed can be checked apart from each other.
    bool has(uint64_t bit) const { return (link->attributes() & bit) != 0; }

    SP<counting_parent> root;
    SP<link_label_control> link;
    // Plain pointers into the opened window; the fixture does not own them.
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
    int clicks = 0;
};

TEST_F(link_label_test, release_inside_clicks_once_and_pressed_lasts_until_it) {
    press({30, 30});
    EXPECT_TRUE(has(attr::pressed));
    EXPECT_TRUE(w->is_dragging());
    // Moving by a pixel within the link does not spoil the click.
    release({31, 31});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(has(attr::pressed));
    EXPECT_FALSE(w->is_dragging());
}

TEST_F(link_label_test, release_outside_runs_nothing_and_leaves_no_look) {
    press({30, 30});
    move({150, 80});
    // Hover follows the pointer even during the press, so it is gone before the release.
    EXPECT_FALSE(has(attr::hover));
    release({150, 80});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(has(attr::pressed));
    EXPECT_FALSE(has(attr::hover));

    // Released elsewhere with no move reported first.
    press({30, 30});
    release({150, 80});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(has(attr::pressed));
    // No move has cleared hover this time, so the release itself has to do it from its own
    // position.
    EXPECT_FALSE(has(attr::hover));
}

TEST_F(link_label_test, out_and_back_in_clicks_once) {
    press({30, 30});
    move({150, 80});
    move({40, 30});
    // Hover returns with the pointer, which means the press was still tracked while outside.
    EXPECT_TRUE(has(attr::hover));
    release({40, 30});
    EXPECT_EQ(clicks, 1);
}

TEST_F(link_label_test, escape_cancels_the_press) {
    press({30, 30});
    px_headless_key(native, px_key_escape, true, 0);
    // Delivers the queued key before the state is checked.
    pump();
    EXPECT_FALSE(has(attr::pressed));
    EXPECT_FALSE(w->is_dragging());
    // The press has ended, so a release over the link finds nothing to complete.
    release({30, 30});
    EXPECT_EQ(clicks, 0);
}

TEST_F(link_label_test, a_link_without_a_click_takes_presses_but_tracks_nothing) {
    link->on_click = nullptr;
    // Zeroed first so that the fields not set here have known values. The event goes straight to
    // the link, which shows its return value.
    px_event_t e{};
    e.kind = px_event_mouse_button;
    e.button.button = px_button_left;
    e.button.click_count = 1;
    // The left press is taken even with nothing to run, but no drag starts. The right button is
    // left to others.
    EXPECT_TRUE(link->handle_event(e));
    EXPECT_FALSE(w->is_dragging());
    e.button.button = px_button_right;
    EXPECT_FALSE(link->handle_event(e));
    // Starts at a different value, so finding 3 shows that the call wrote it. The link keeps its
    // cursor even without a callback.
    int32_t cursor = 0;
    EXPECT_TRUE(link->cursor_at({1, 1}, cursor));
    EXPECT_EQ(cursor, 3);
}

} // namespace
