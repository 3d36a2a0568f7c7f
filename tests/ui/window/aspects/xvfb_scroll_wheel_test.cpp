// The wheel in a real window: wheel clicks sent through XTest to a private Xvfb server scroll a
// scroll area down and back by three line steps a click, and Shift with the wheel scrolls sideways.
#include "ui/window/support/window_test_support.h"

#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

// X numbers the wheel's directions as buttons.
constexpr unsigned wheel_up = 4;
constexpr unsigned wheel_down = 5;

// Counts its paints: the window is on the screen once it drew.
class painted_target : public fake_scroll_target {
public:
    using fake_scroll_target::fake_scroll_target;
    int draws = 0;
    void draw(px_render_context&, rect) override { ++draws; }
};

void wheel_click(Display* peer, unsigned button, bool shift = false) {
    const KeyCode shift_key = XKeysymToKeycode(peer, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(peer, shift_key, True, CurrentTime);
    XTestFakeButtonEvent(peer, button, True, CurrentTime);
    XTestFakeButtonEvent(peer, button, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(peer, shift_key, False, CurrentTime);
    XSync(peer, False);
}

TEST(xvfb_scroll_wheel, wheel_clicks_scroll_down_and_back_and_shift_scrolls_sideways) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    recording_owner owner;
    default_window_factory factory(nullptr, nullptr, nullptr);
    // Declared after the factory and the owner: the session's end destroys the window first.
    xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();

    SP<painted_target> content(new painted_target({2000, 2000}));
    content->step = {10, 12};
    SP<scroll_area_control> area(new scroll_area_control(content.get(), content.get()));
    window* w = factory.create_window(nullptr, 300, 200, "Corvane wheel", 0, area.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    ASSERT_TRUE(pump_until([&] { return content->draws > 0; }));
    px_activate_window(w->native_window());
    ASSERT_TRUE(pump_until([&] { return px_window_has_focus(w->native_window()); }));

    Display* peer = session.peer;
    const vec2 origin = px_client_to_screen(w->native_window());
    XTestFakeMotionEvent(peer, -1, static_cast<int>(origin.x) + 150, static_cast<int>(origin.y) + 100,
                         CurrentTime);
    XSync(peer, False);

    // Each click is three lines; wait until the motion has settled there.
    const auto settled_at = [&](vec2 expected) {
        return pump_until([&] {
            return area->scroll_offset(true) == expected && !area->find_animation("scrollx") &&
                   !area->find_animation("scrolly");
        });
    };
    wheel_click(peer, wheel_down);
    EXPECT_TRUE(settled_at({0, 36})) << area->scroll_offset(true).y;
    wheel_click(peer, wheel_up);
    EXPECT_TRUE(settled_at({0, 0})) << area->scroll_offset(true).y;
    wheel_click(peer, wheel_down, true);
    EXPECT_TRUE(settled_at({30, 0})) << area->scroll_offset(true).x;
    w->close();
    pump_until([&] { return owner.destroyed > 0; });
}

} // namespace
