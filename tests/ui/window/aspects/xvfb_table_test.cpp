// A 100,000-row table in a real window: wheel clicks sent through XTest to a private Xvfb server
// scroll it, and the screen then shows what the headless backend paints for the same table at the
// same offset.
#include "ui/window/support/window_test_support.h"

#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_table_source.h"
#include "ui/widgets/table/table_control.h"

#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::environment_guard;
using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

constexpr int window_width = 300;
constexpr int window_height = 200;
constexpr int row_count = 100000;
// X numbers the wheel's directions as buttons.
constexpr unsigned wheel_down_button = 5;
// Every channel may differ by this many levels between the two renderings.
constexpr int table_channel_tolerance = 3;

// A table that counts its paints: the window is on the screen once it drew.
class painted_table : public table_control {
public:
    explicit painted_table(SP<table_data_source> source)
        : table_control(std::move(source), "table_control", "table_row") {}
    int draws = 0;
    void draw(px_render_context& context, rect clip) override {
        ++draws;
        table_control::draw(context, clip);
    }
};

int child_count(const control& c) {
    int count = 0;
    for (control* child = c.first_child(); child; child = child->next_sibling())
        ++count;
    return count;
}

// What both windows show: a table of labels "row i", made on demand, in a scroll area filling the
// window.
struct scene {
    SP<fake_table_source> source{new fake_table_source(row_count)};
    SP<painted_table> table{new painted_table(source)};
    SP<scroll_area_control> area{new scroll_area_control(table.get(), table.get())};

    control* root() const { return area.get(); }
    bool painted() const { return table->draws > 0; }
};

// A client area's pixels as 0xRRGGBB, row by row.
struct table_client_pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
};

table_client_pixels from_screenshot(const window_dump& shot, vec2 origin) {
    table_client_pixels out{window_width, window_height, {}};
    out.rgb.reserve(size_t(window_width) * window_height);
    for (int y = 0; y < window_height; ++y)
        for (int x = 0; x < window_width; ++x)
            out.rgb.push_back(shot.rgb(int(origin.x) + x, int(origin.y) + y));
    return out;
}

// The scene at the offset on a headless window, painted by the raster renderer. The platform runs
// only for this call.
table_client_pixels headless_rendering(vec2 offset) {
    environment_guard platform({"CORVANE_PLATFORM"});
    setenv("CORVANE_PLATFORM", "headless", 1);
    // Without frame pacing every change is painted and presented at once.
    px_headless_config config;
    config.composition = false;
    px_headless_configure(config);
    table_client_pixels out;
    if (!px_init("Corvane", "com.corvane"))
        return out;
    install_raster_renderer();
    {
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        scene s;
        window* w =
            factory.create_window(nullptr, window_width, window_height, "headless table", 0, s.root());
        if (w) {
            w->set_handler(&owner);
            w->show();
            px_window_t* native = w->native_window();
            pump_until([&] { return px_headless_present_count(native) > 0; });
            const int presents = px_headless_present_count(native);
            s.area->scroll_to(offset, false, true);
            if (pump_until([&] { return px_headless_present_count(native) > presents; }) &&
                s.area->scroll_offset(true) == offset) {
                const std::vector<uint32_t> argb =
                    px_headless_pixels(w->native_window(), &out.width, &out.height);
                for (uint32_t p : argb)
                    out.rgb.push_back(p & 0xFFFFFF);
            }
            w->close();
            px_pump_message_loop(0);
        }
    }
    px_shutdown();
    px_set_paint_hooks(px_paint_hooks{});
    return out;
}

// Pixels with a channel more than the tolerance apart, and where the first of them lies.
struct difference {
    int count = 0;
    std::string first;
};

difference compare_table_pixels(const table_client_pixels& screen, const table_client_pixels& headless) {
    difference d;
    for (size_t i = 0; i < screen.rgb.size() && i < headless.rgb.size(); ++i) {
        const uint32_t a = screen.rgb[i], b = headless.rgb[i];
        bool differs = false;
        for (int shift : {0, 8, 16})
            differs |= std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > table_channel_tolerance;
        if (differs && d.count++ == 0) {
            std::ostringstream where;
            where << "(" << i % size_t(screen.width) << ", " << i / size_t(screen.width) << "): screen "
                  << std::hex << a << ", headless " << b;
            d.first = where.str();
        }
    }
    return d;
}

void press_wheel_button(Display* peer, unsigned button) {
    XTestFakeButtonEvent(peer, button, True, CurrentTime);
    XTestFakeButtonEvent(peer, button, False, CurrentTime);
    XSync(peer, False);
}

TEST(xvfb_table, wheel_clicks_scroll_a_long_table_and_the_screen_equals_the_headless_rendering) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    // The same DejaVu faces for both renderings, whatever the machine has installed.
    environment_guard fonts({"FONTCONFIG_FILE"});
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    std::optional<window_dump> shot;
    vec2 origin, offset;
    double row_height = 0;
    {
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        // Declared after the factory and the owner: the session's end destroys the window first.
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();

        scene s;
        window* w = factory.create_window(nullptr, window_width, window_height, "Corvane table", 0, s.root());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        ASSERT_TRUE(pump_until([&] { return s.painted(); }));
        px_activate_window(w->native_window());
        ASSERT_TRUE(pump_until([&] { return px_window_has_focus(w->native_window()); }));

        row_height = s.table->row_height();
        ASSERT_GT(row_height, 0);
        Display* peer = session.peer;
        origin = px_client_to_screen(w->native_window());
        XTestFakeMotionEvent(peer, -1, int(origin.x) + window_width / 2, int(origin.y) + window_height / 2,
                             CurrentTime);
        XSync(peer, False);
        // Three lines a click, in four clicks: twelve rows down.
        for (int click = 1; click <= 4; ++click) {
            press_wheel_button(peer, wheel_down_button);
            const vec2 expected{0, click * 3 * row_height};
            ASSERT_TRUE(pump_until([&] {
                return s.area->scroll_offset(true) == expected && !s.area->find_animation("scrolly");
            })) << s.area->scroll_offset(true).y;
        }
        offset = s.area->scroll_offset(true);
        // Twelve rows down, the table still holds a row control per slot only.
        EXPECT_EQ(s.table->first_visible_row(), 12);
        EXPECT_EQ(child_count(*s.table), s.table->slot_count());
        // One more paint of the settled table, so that the screen is not caught before its last frame.
        const int draws = s.table->draws;
        s.table->invalidate();
        ASSERT_TRUE(pump_until([&] { return s.table->draws > draws; }));
        px_pump_message_loop(0);
        std::string error;
        shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        w->close();
        pump_until([&] { return owner.destroyed > 0; });
    }
    ASSERT_LE(origin.x + window_width, shot->width());
    ASSERT_LE(origin.y + window_height, shot->height());
    const table_client_pixels screen = from_screenshot(*shot, origin);

    const table_client_pixels headless = headless_rendering(offset);
    ASSERT_EQ(headless.width, window_width);
    ASSERT_EQ(headless.height, window_height);
    ASSERT_EQ(headless.rgb.size(), screen.rgb.size());
    const difference d = compare_table_pixels(screen, headless);
    EXPECT_EQ(d.count, 0) << d.first;
    // One row off shows: the comparison sees the rows.
    EXPECT_GT(compare_table_pixels(screen, headless_rendering({offset.x, offset.y - row_height})).count, 200);
}

} // namespace
