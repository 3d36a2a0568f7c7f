// A sidebar in a real window on a private Xvfb server: dragging its panel's edge with XTest resizes
// the panel, the edge sticks at the panel's default width, and the page hears the unscaled width.
#include "ui/builders/panes/sidebar_container.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/support/window_test_support.h"

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::xvfb_session;

constexpr int window_width = 600;
constexpr int window_height = 240;

// Moves the pointer from x to x in steps of the stride, letting the window see each one; strides
// of one unit are slow enough for the edge to stick.
void glide(Display* peer, vec2 origin, double from, double to, double y, int stride = 1) {
    const int step = to > from ? stride : -stride;
    for (int x = int(from); step > 0 ? x <= int(to) : x >= int(to); x += step) {
        XTestFakeMotionEvent(peer, -1, int(origin.x) + x, int(origin.y + y), CurrentTime);
        XSync(peer, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        px_pump_message_loop(0);
    }
}

void button(Display* peer, bool down) {
    XTestFakeButtonEvent(peer, 1, down ? True : False, CurrentTime);
    XSync(peer, False);
}

TEST(xvfb_sidebar_drag, the_edge_resizes_the_panel_sticks_at_its_default_and_reports_unscaled) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    const ui_scale_guard scale(1.5);
    build_counts counts;
    std::vector<value> states;
    {
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        // Declared after the factory and the owner: the session's end destroys the window first.
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();

        auto sidebar = std::make_unique<sidebar_container_builder>();
        sidebar->main = std::make_unique<beta_builder>(counts, "main");
        sidebar->left.push_back(std::make_unique<alpha_builder>(counts, "panel"));
        sidebar->default_left_widths = {120};
        sidebar->state_callback = [&](const value& state) { states.push_back(state); };
        scroll_area_builder area(std::move(sidebar));
        const SP<control> root = area.create();
        auto& c =
            static_cast<sidebar_container_control&>(*static_cast<scroll_area_control&>(*root).content());

        window* w =
            factory.create_window(nullptr, window_width, window_height, "Corvane sidebar", 0, root.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        ASSERT_TRUE(pump_until([&] { return c.left_panels[0].holder->width() == 180; }));

        Display* peer = session.peer;
        const vec2 origin = px_client_to_screen(w->native_window());
        const double y = window_height / 2;
        // The default of 120 units is 180 device units at 1.5; grab the edge there.
        glide(peer, origin, 170, 180, y, 5);
        button(peer, true);
        glide(peer, origin, 180, 240, y, 20);
        button(peer, false);
        ASSERT_TRUE(pump_until([&] { return c.left_widths[0] == 240; })) << c.left_widths[0];
        ASSERT_TRUE(pump_until([&] { return c.left_panels[0].holder->width() == 240; }));
        ASSERT_FALSE(states.empty());
        const value& dragged = states.back();
        ASSERT_TRUE(dragged.is_object());
        double reported = 0;
        ASSERT_TRUE(dragged.members().at("lhs_widths").elements().at(0).get_double(reported));
        EXPECT_EQ(reported, 160) << "240 device units at 1.5 are 160 units";

        // Back towards the default slowly: within reach the edge sticks to it.
        button(peer, true);
        glide(peer, origin, 240, 200, y, 20);
        glide(peer, origin, 199, 183, y);
        button(peer, false);
        ASSERT_TRUE(pump_until([&] { return c.left_widths[0] == 180; })) << c.left_widths[0];
        EXPECT_TRUE(states.back().is_null()) << "a panel at its own default is left out of the state";

        w->close();
        pump_until([&] { return owner.destroyed > 0; });
    }
}

} // namespace
