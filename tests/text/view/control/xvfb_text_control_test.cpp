// The text control scene in a real window on a private Xvfb server: the screen shows what the
// headless backend paints (and that is the reviewed image of the golden test), also after the
// pointer rested on an annotation and opened its popup.
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "render/support/text_font_support.h"
#include "support/loop_pump.h"
#include "text/view/popup/annotation_html_control.h"
#include "text/view/popup/text_control_popup_window.h"
#include "text/view/support/text_control_scene.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_controls.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

using test_support::closing_owner;
using test_support::on_path;
using test_support::painted_root;
using test_support::pump_until;
using test_support::text_control_scene;
using test_support::window_dump;
using test_support::xvfb_session;

// Pixels of the window's client area on the screen more than 3 levels from the headless rendering;
// first describes the first of them.
int differing_pixels(const window_dump& shot, vec2 origin, const std::vector<uint32_t>& headless, int width,
                     int height, std::string& first) {
    // Every pixel is visited even after a mismatch, so the result tells a stray pixel from a
    // wholly different picture.
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The dump covers the screen and is read at the window's origin; the headless image
            // starts at 0, 0 and is stored row by row, so pixel (5, 2) is element 2 * width + 5.
            const uint32_t a = shot.rgb(int(origin.x) + x, int(origin.y) + y);
            const uint32_t b = headless[size_t(y) * width + x];
            bool differs = false;
            // Each 8-bit channel is compared by itself and the top byte is ignored. 0x102030
            // against 0x132030 still matches with a red difference of 3; 0x142030 counts as
            // different.
            for (int shift : {0, 8, 16})
                differs |= std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 3;
            // The count is tested before it is raised, so the description is built once, for the
            // topmost, leftmost mismatch.
            if (differs && differing++ == 0) {
                std::ostringstream where;
                where << "(" << x << ", " << y << "): screen " << std::hex << a << ", headless " << b;
                first = where.str();
            }
        }
    return differing;
}

// The picture is taken while the window is up, but compared after the window and the server are
// gone; the headless rendering is made only then.
TEST(xvfb_text_control, the_screen_shows_the_headless_rendering) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::use_test_fonts();
    const int width = text_control_scene::width, height = text_control_scene::height;
    std::optional<window_dump> shot;
    vec2 origin;
    {
        // Declared first and so destroyed last: the window reports its destruction to this owner.
        closing_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        text_control_scene scene;
        SP<painted_root> root = make_sp<painted_root>();
        // Both roots get the same bounds at 0, 0, so a point of the scene has the same coordinates
        // in the client area and the images can be compared without an offset between them.
        root->set_bounds({0, 0, double(width), double(height)});
        scene.root->set_bounds({0, 0, double(width), double(height)});
        root->add_child(scene.root.get());
        window* w = factory.create_window(nullptr, width, height, "Corvane text", 0, root.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        px_window_t* native = w->native_window();
        ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
        // A second paint is requested and awaited by its count, so the picture does not rest on
        // the first paint alone.
        const int draws = root->draws;
        root->invalidate();
        ASSERT_TRUE(pump_until([&] { return root->draws > draws; }));
        // Lets work that is already queued finish before the screen is read.
        px_pump_message_loop(0);
        origin = px_client_to_screen(native);
        std::string error;
        shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        // The window must be gone before the scene is taken out of the root; the raw child pointer
        // must not outlast the scene.
        w->close();
        pump_until([&] { return owner.destroyed > 0; });
        root->remove_child(scene.root.get());
    }
    // The client area has to end within the dump, or the loops below would read past its right or
    // lower edge.
    ASSERT_LE(origin.x + width, shot->width());
    ASSERT_LE(origin.y + height, shot->height());
    // For looking at the screen: CORVANE_SCREENSHOT=path writes the window's client area as PPM.
    if (const char* path = std::getenv("CORVANE_SCREENSHOT")) {
        // Binary mode keeps the pixel bytes as they are; the header gives 255 as the highest
        // channel value.
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = shot->rgb(int(origin.x) + x, int(origin.y) + y);
                out << char(p >> 16 & 0xFF) << char(p >> 8 & 0xFF) << char(p & 0xFF);
            }
    }
    const std::vector<uint32_t> headless = test_support::headless_text_control_scene();
    // The comparison indexes this vector with y * width + x, so a wrong size has to stop the test
    // here.
    ASSERT_EQ(headless.size(), size_t(width) * height);
    std::string first;
    EXPECT_EQ(differing_pixels(*shot, origin, headless, width, height, first), 0) << first;
}

// The owner's handler: hover reaches the annotations only through one.
struct quiet_handler : skyline_text_control::handler {};

// Follows the plain scene test, with annotations added, the pointer moved onto one of them, and
// the popup in both pictures.
TEST(xvfb_text_control, hovering_an_annotation_opens_its_popup_as_rendered_headless) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::use_test_fonts();
    const int width = text_control_scene::width, height = text_control_scene::height;
    std::optional<window_dump> shot;
    vec2 origin;
    {
        closing_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        text_control_scene scene;
        // Set before the annotations are added and before any pointer event, so the hover below
        // finds a handler.
        scene.file->assign_handler(new quiet_handler);
        test_support::annotate_scene(*scene.file);
        SP<painted_root> root = make_sp<painted_root>();
        root->set_bounds({0, 0, double(width), double(height)});
        scene.root->set_bounds({0, 0, double(width), double(height)});
        root->add_child(scene.root.get());
        window* w = factory.create_window(nullptr, width, height, "Corvane annotations", 0, root.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        px_window_t* native = w->native_window();
        // A paint alone is not enough: the next step dereferences the first annotation control, so
        // the map must not be empty.
        ASSERT_TRUE(
            pump_until([&] { return root->draws > 0 && !scene.file->annotation_controls().empty(); }));
        const rect note = scene.file->annotation_controls().begin()->second->bounds_in_window();
        origin = px_client_to_screen(native);
        Display* peer = session.peer;
        // Aims 20 pixels in from the note's left edge and halfway down: a note from y 40 to 60 is
        // hit at 50. The bounds are relative to the window, hence the added origin; screen -1
        // means the one the pointer is on.
        XTestFakeMotionEvent(peer, -1, int(origin.x + note.x0 + 20), int(origin.y + (note.y0 + note.y1) / 2),
                             CurrentTime);
        XSync(peer, False);
        // The popup object can exist before its window does, so both are awaited.
        ASSERT_TRUE(pump_until([&] { return scene.file->popup && scene.file->popup->window(); }))
            << "the hover opened the popup";
        // The main window is painted once more with the popup open, so the picture shows the state
        // after the hover.
        const int draws = root->draws;
        root->invalidate();
        ASSERT_TRUE(pump_until([&] { return root->draws > draws; }));
        px_pump_message_loop(0);
        std::string error;
        shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        // The popup is closed while its parent window still exists.
        scene.file->hide_popup();
        w->close();
        pump_until([&] { return owner.destroyed > 0; });
        root->remove_child(scene.root.get());
    }
    // This rendering includes the popup. Only the client area is compared, so a part of the popup
    // outside it would go unchecked.
    const std::vector<uint32_t> headless = test_support::headless_annotation_popup_scene();
    ASSERT_EQ(headless.size(), size_t(width) * height);
    std::string first;
    EXPECT_EQ(differing_pixels(*shot, origin, headless, width, height, first), 0) << first;
}

} // namespace
