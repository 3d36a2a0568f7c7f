// The release-notes snippet in a real window on a private Xvfb server: the screen shows what the
// headless backend paints, and a click sent through XTest on a command link of a document the host
// marked as its own runs the command through the menu delegate.
#include "ui/widgets/html/html_control_golden.h"

#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"

#include <X11/extensions/XTest.h>

#include <cmath>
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

// The largest difference per colour channel that still counts as equal: 0x80 against 0x83 passes,
// 0x80 against 0x84 does not.
constexpr int channel_tolerance = 3;

// The snippet with a command link after it.
std::string document_with_command() {
    // The snippet must contain a closing body tag: if rfind found none, insert would throw for a
    // position past the end.
    std::string html = release_notes_document();
    html.insert(html.rfind("</body>"),
                "<p style='margin:4px 0 0'><a href='velv:show_release_notes'>More</a></p>");
    return html;
}

// Counts its paints: the window is on the screen once it drew.
class painted_html_control : public html_control {
public:
    // Tests compare this with an earlier value to wait for a fresh paint, not just for the first
    // one.
    int draws = 0;
    void draw(px_render_context& context, rect clip) override {
        ++draws;
        html_control::draw(context, clip);
    }
};

struct client_pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
};

// Lays the document out at the given width with a height limit too large to matter. Rounding up
// keeps a fractional last row inside the window: 210.2 gives 211.
int document_height(const std::string& html, int width) {
    const SP<html_control> c(new html_control);
    c->set_html(html);
    return int(std::ceil(c->measure({double(width), 1e6}).preferred.y));
}

client_pixels headless_rendering(const std::string& html, int width, int height) {
    environment_guard platform({"CORVANE_PLATFORM"});
    // Set before px_init, which starts the platform.
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_headless_config config;
    config.composition = false;
    px_headless_configure(config);
    client_pixels out;
    // A failed start returns a size of 0 by 0, which the caller's size checks turn into a test
    // failure.
    if (!px_init("Corvane", "com.corvane"))
        return out;
    install_raster_renderer();
    {
        // This block ends before px_shutdown, so the control, the factory and the owner are
        // destroyed while the platform is still running.
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        const SP<painted_html_control> c(new painted_html_control);
        c->set_html(html);
        window* w = factory.create_window(nullptr, width, height, "headless notes", 0, c.get());
        if (w) {
            w->set_handler(&owner);
            w->show();
            px_window_t* native = w->native_window();
            if (pump_until([&] { return px_headless_present_count(native) > 0; })) {
                const std::vector<uint32_t> argb = px_headless_pixels(native, &out.width, &out.height);
                // Drops the alpha byte, leaving the same 0xRRGGBB form as the screen's pixels.
                for (uint32_t p : argb)
                    out.rgb.push_back(p & 0xFFFFFF);
            }
            // Closing is followed by one pass of the message loop while the owner and the factory
            // still exist.
            w->close();
            px_pump_message_loop(0);
        }
    }
    px_shutdown();
    px_set_paint_hooks(px_paint_hooks{});
    return out;
}

// Pixels with a channel more than the tolerance apart, and where the first of them lies.
std::pair<int, std::string> compare(const client_pixels& screen, const client_pixels& headless) {
    // Walks only as far as the shorter list, so the sizes have to be checked beforehand, as the
    // test does. An index becomes a place by the screen's width: with a width of 400, index 805 is
    // (5, 2).
    int count = 0;
    std::string first;
    for (size_t i = 0; i < screen.rgb.size() && i < headless.rgb.size(); ++i) {
        const uint32_t a = screen.rgb[i], b = headless.rgb[i];
        bool differs = false;
        for (int shift : {0, 8, 16})
            differs |= std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > channel_tolerance;
        // The count rises only for pixels that differ, and the text is written for the first of
        // them alone.
        if (differs && count++ == 0) {
            std::ostringstream where;
            where << "(" << i % size_t(screen.width) << ", " << i / size_t(screen.width) << "): screen "
                  << std::hex << a << ", headless " << b;
            first = where.str();
        }
    }
    return {count, first};
}

TEST(xvfb_html_control, the_screen_equals_the_headless_rendering_and_a_command_link_runs) {
    // A machine without Xvfb skips the test, but one that has Xvfb and lacks xwd fails it.
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    environment_guard fonts({"FONTCONFIG_FILE"});
    // Comes before the document is measured and before either rendering, so that the height and
    // both images rest on the same fonts.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    const std::string html = document_with_command();
    const int width = int(release_notes_width);
    const int height = document_height(html, width);
    load_broken_image();

    // The delegate and the variables after it live outside the block because they are read once
    // the session has ended. By then native is only an address to compare, not a window to use.
    test_support::recording_menu_delegate delegate;
    px_menu_delegate* saved_delegate = px_default_menu_delegate();
    px_set_default_menu_delegate(&delegate);
    std::optional<window_dump> shot;
    vec2 origin;
    px_window_t* native = nullptr;
    {
        recording_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        // Declared after the factory and the owner: the session's end destroys the window first.
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();

        const SP<painted_html_control> c(new painted_html_control);
        c->set_html(html);
        c->set_document_is_own(true);
        window* w = factory.create_window(nullptr, width, height, "Corvane notes", 0, c.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        native = w->native_window();
        ASSERT_TRUE(pump_until([&] { return c->draws > 0; }));
        px_activate_window(native);
        ASSERT_TRUE(pump_until([&] { return px_window_has_focus(native); }));
        // The count is taken after the focus has arrived, and the picture waits for a later paint,
        // so it cannot show the window as it looked before activation.
        const int draws = c->draws;
        c->invalidate();
        ASSERT_TRUE(pump_until([&] { return c->draws > draws; }));
        px_pump_message_loop(0);
        origin = px_client_to_screen(native);
        std::string error;
        // Taken before the pointer is moved to the link, so that the pointer cannot change what is
        // in the picture.
        shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;

        // The search does not stop at the first match, so the last run reading "More" wins; the
        // link was added at the end of the document.
        const zarirevu::layout_run* more = nullptr;
        for (const zarirevu::layout_line& line : c->layout().lines)
            for (const zarirevu::layout_run& run : line.runs)
                if (run.text == substring("More"))
                    more = &run;
        ASSERT_NE(more, nullptr);
        Display* peer = session.peer;
        // Aims at the middle of the run, moved from client to screen coordinates: a run from 10 to
        // 40 in a window at 100 is clicked at 125. The -1 stands for the screen the pointer is
        // already on.
        XTestFakeMotionEvent(peer, -1, int(origin.x + (more->box.x0 + more->box.x1) / 2),
                             int(origin.y + (more->box.y0 + more->box.y1) / 2), CurrentTime);
        XTestFakeButtonEvent(peer, 1, True, CurrentTime);
        XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        // Xlib buffers requests. XSync sends them and waits until the server has handled them;
        // without it the click could stay in the buffer while the loop below waits for its effect.
        XSync(peer, False);
        // A failure here does not leave the test, so the window is still closed and the saved
        // delegate is put back.
        EXPECT_TRUE(pump_until([&] { return !delegate.runs.empty(); }));
        w->close();
        // Waits for the owner to hear of the destruction while the owner, the factory and the
        // session are alive.
        pump_until([&] { return owner.destroyed > 0; });
    }
    px_set_default_menu_delegate(saved_delegate);
    ASSERT_EQ(delegate.runs.size(), 1u);
    EXPECT_EQ(delegate.runs[0].command, "show_release_notes");
    EXPECT_EQ(delegate.runs[0].window, native);

    // The whole client area must lie within the screenshot, or the loop below would read past its
    // edges.
    ASSERT_LE(origin.x + width, shot->width());
    ASSERT_LE(origin.y + height, shot->height());
    client_pixels screen{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            screen.rgb.push_back(shot->rgb(int(origin.x) + x, int(origin.y) + y));
    // Runs only after the Xvfb session has ended, because it starts the platform again with the
    // headless backend.
    const client_pixels headless = headless_rendering(html, width, height);
    ASSERT_EQ(headless.width, width);
    ASSERT_EQ(headless.height, height);
    const auto [count, first] = compare(screen, headless);
    EXPECT_EQ(count, 0) << first;
}

} // namespace
