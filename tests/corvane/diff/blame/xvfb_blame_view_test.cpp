// The blame view in a real window on a private Xvfb server: a pointer moved over the gutter by
// XTest opens the commit's popup, and the screen shows what the headless backend paints of the
// same view with that popup open.
#include "corvane/diff/blame/blame_text_control.h"
#include "corvane/diff/support/laid_out_text.h"
#include "corvane/operations/graph/locked_graph.h"
#include "corvane/operations/reads/blame_operation.h"
#include "platform/px_event.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "render/support/texture_files.h"
#include "render/texture/texture_cache.h"
#include "support/loop_pump.h"
#include "support/xvfb.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/storage/model/token_storage.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/popup/text_control_popup_window.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/headless_capture.h"
#include "ui/window/support/window_test_controls.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

using test_support::closing_owner;
using test_support::on_path;
using test_support::painted_root;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

// Every byte of the id is the same, so its hex form is one pair repeated: 0x5a gives "5a5a...".
// The test finds the commit in the popup's HTML by that string.
ostrel::object_id filled(uint8_t byte) {
    ostrel::object_id id;
    id.bytes.fill(byte);
    return id;
}

// Twelve lines: 0-4 of commit 5a..., 5-11 of the blamed commit c7..., with fixed authors and times.
struct blame_scene {
    // One size serves the real window, the headless capture and the pixel comparison. It has to be
    // shared because the comparison finds a headless pixel at y * width + x.
    static constexpr int width = 420;
    static constexpr int height = 300;
    // Serves the gutter's clock from the source tree's res folder.
    test_support::stepping_reader icons;
    test_support::laid_out_text text;
    // Declared before the control that gets a handle to it, so it is destroyed after that control.
    commit_graph graph;
    SP<TextBufferView> view;
    SP<blame_text_control> blame;
    // Counts its paints in draws, which the test polls to learn that a frame has been drawn.
    SP<painted_root> root = make_sp<painted_root>();

    // Builds the same scene for both backends. The texture cache gets its reader before the
    // control exists, so icons asked for during construction already go through it, and the graph
    // is filled before the blame data that refers to its commits.
    blame_scene() {
        std::string lines;
        for (int i = 0; i < 12; ++i)
            lines += "int value_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
        view = text.view_of(lines);
        icons.file_of = [](const std::string& url) {
            const std::string prefix = "res://Packages/";
            return url.rfind(prefix, 0) == 0
                       ? std::string(CORVANE_SOURCE_DIR) + "/res/" + url.substr(prefix.size())
                       : url;
        };
        // The cache is global while the reader belongs to this scene, so the destructor has to
        // take it out again. Two scenes must not be alive together: the second would replace the
        // first one's reader.
        global_texture_cache().set_url_reader(icons.function());
        blame = make_sp<blame_text_control>(view.get(),
                                            text_control_init_data{.parts = &standard_text_control_parts()});
        icons.run();
        blame->commit = filled(0xc7);
        blame->graph = graph_handle(graph);
        blame->clock = clock_format::twenty_four_hour;
        // A fixed time keeps text that depends on the present the same in both renderings, however
        // far apart they run. It lies about 115 days after the two commits.
        blame->now = [] { return ostrel::pack_time(1700000000, 0); };
        blame_data data;
        {
            // The locked view lives only for this block, so it is gone before set_blame_data hands
            // the control its lines.
            const locked_graph held(graph);
            for (const auto& [byte, author, subject] :
                 {std::tuple{uint8_t(0x5a), "Ada Lovelace", "Count the values"},
                  std::tuple{uint8_t(0xc7), "bo", "Name them"}}) {
                commit_fields fields;
                fields.author = held.intern_author(author, "dev@example.com");
                // The byte is promoted to int before the multiplication, so it does not wrap: 0x5a
                // gives 1690090000 and 0xc7 gives 1690199000.
                fields.commit_time = ostrel::pack_time(1690000000 + byte * 1000, 0);
                const substring s(subject);
                held.fill_commit(held.get_or_add_commit(filled(byte)), fields, nullptr, 0, &s);
            }
        }
        for (int i = 0; i < 12; ++i) {
            // The two vectors run in parallel, one entry for each text line. Row 2 is below 5 and
            // so belongs to commit 5a..., which is what the popup must name.
            data.commits.push_back(filled(i < 5 ? 0x5a : 0xc7));
            data.lines.push_back(uint64_t(i));
        }
        blame->set_blame_data(data);
        root->set_bounds({0, 0, double(width), double(height)});
        // The control fills the root from (0, 0), so its coordinates are also window coordinates.
        // over_row_2 and the headless mouse event both rely on this.
        blame->set_bounds({0, 0, double(width), double(height)});
        root->add_child(blame.get());
        blame->set_visible_rect({0, 0, double(width), double(height)}, {0, 0, double(width), double(height)});
    }
    // The popup is closed while the control is still in its tree; then the control is detached and
    // released, and only after that does the cache lose its reader.
    ~blame_scene() {
        blame->hide_popup();
        root->remove_child(blame.get());
        blame = nullptr;
        global_texture_cache().set_url_reader({});
    }
    // The middle of row 2's cell in the blame column, in the window.
    vec2 over_row_2() {
        // Half a line height below the row's top, so the pointer stays clear of the rows above and
        // below. The layout position serves as a window position because the view is not scrolled.
        const double y =
            view->text_to_layout(view->buffer().storage().row_start(2)).y + view->line_height() / 2;
        return {12, y};
    }
};

std::vector<uint32_t> headless_blame_popup() {
    // Lives outside the callbacks because they share it: the first builds the scene, the second
    // hovers, the third frees it.
    std::unique_ptr<blame_scene> scene;
    return test_support::headless_window_pixels(blame_scene::width, blame_scene::height,
                                                {[&] {
                                                     scene = std::make_unique<blame_scene>();
                                                     return static_cast<control*>(scene->root.get());
                                                 },
                                                 [&] {
                                                     // The event goes straight to the control, with no
                                                     // window or pointer behind it, so velocity and
                                                     // movement must be filled in by hand. They describe
                                                     // a slow downward move like the one the XTest steps
                                                     // make.
                                                     px_event_t e(px_event_mouse_move, nullptr);
                                                     e.move.position = scene->over_row_2();
                                                     e.move.velocity = {0, 40};
                                                     e.move.movement = {0, 1};
                                                     scene->blame->handle_event(e);
                                                 },
                                                 [&] { scene.reset(); }});
}

// Returns how many pixels differ and describes the first one, in row order, in first, which stays
// untouched when none differ. A channel may be off by 3: 0x80 against 0x83 passes, 0x80 against
// 0x84 counts.
int differing_pixels(const window_dump& shot, vec2 origin, const std::vector<uint32_t>& headless, int width,
                     int height, std::string& first) {
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The screenshot covers the whole screen and the headless image only the client area,
            // so only the screenshot is shifted by the origin.
            const uint32_t a = shot.rgb(int(origin.x) + x, int(origin.y) + y);
            const uint32_t b = headless[size_t(y) * width + x];
            bool differs = false;
            // Only the three colour bytes are compared; the top byte is ignored. Both channels
            // become int before the subtraction, since an unsigned difference would wrap.
            for (int shift : {0, 8, 16})
                differs |= std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 3;
            // The increment runs for each differing pixel, but the body only for the first.
            if (differs && differing++ == 0) {
                std::ostringstream where;
                where << "(" << x << ", " << y << "): screen " << std::hex << a << ", headless " << b;
                first = where.str();
            }
        }
    return differing;
}

TEST(xvfb_blame_view, hovering_the_gutter_shows_the_commit_popup) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    // A missing Xvfb skips the test, but once Xvfb is there a missing xwd fails it.
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::use_test_fonts();
    const int width = blame_scene::width, height = blame_scene::height;
    // These three outlive the block below, which tears down the window, the scene and the X
    // session before the images are compared.
    std::optional<window_dump> shot;
    vec2 origin;
    rect popup_box;
    {
        // Destruction runs in reverse: the scene goes before the session it was drawn in, and the
        // owner, which the window calls as its handler, goes last.
        closing_owner owner;
        default_window_factory factory(nullptr, nullptr, nullptr);
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        blame_scene scene;
        window* w = factory.create_window(nullptr, width, height, "Corvane blame", 0, scene.root.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        px_window_t* native = w->native_window();
        // The origin is read only after a first paint, when the window is really on the screen.
        ASSERT_TRUE(pump_until([&] { return scene.root->draws > 0; }));
        origin = px_client_to_screen(native);
        // A slow downward move: the platform reports a velocity the gutter accepts.
        const vec2 target = scene.over_row_2();
        Display* peer = session.peer;
        // Four positions, from three pixels above the target down to the target itself, 40 ms
        // apart. XSync waits until the server has handled each motion, so the pump that follows
        // can find it; sending all four at once would give a different velocity.
        for (int step = 3; step >= 0; --step) {
            XTestFakeMotionEvent(peer, -1, int(origin.x + target.x), int(origin.y + target.y) - step,
                                 CurrentTime);
            XSync(peer, False);
            px_pump_message_loop(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        ASSERT_TRUE(pump_until([&] { return scene.blame->popup && scene.blame->popup->window(); }))
            << "the hover opened the popup";
        EXPECT_EQ(scene.blame->hovered_line, 2);
        EXPECT_NE(scene.blame->popup_text().html.find(ostrel::to_hex(filled(0x5a))), std::string::npos)
            << "the popup names the line's commit";
        popup_box = scene.blame->popup->bounds_in_window();
        // The last paint may be older than the popup, so a further one is forced and awaited
        // before the screenshot.
        const int draws = scene.root->draws;
        scene.root->invalidate();
        ASSERT_TRUE(pump_until([&] { return scene.root->draws > draws; }));
        px_pump_message_loop(0);
        std::string error;
        shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        scene.blame->hide_popup();
        w->close();
        // The window's destruction is pumped through here, while the owner, the scene and the
        // session still exist.
        pump_until([&] { return owner.destroyed > 0; });
    }
    // The client area has to fit inside the screenshot, or the pixel reads below would run past
    // its right or bottom edge.
    ASSERT_LE(origin.x + width, shot->width());
    ASSERT_LE(origin.y + height, shot->height());
    ASSERT_GT(popup_box.x1 - popup_box.x0, 20) << "the popup has a size";
    // For looking at the screen: CORVANE_SCREENSHOT=path writes the window's client area as PPM.
    if (const char* path = std::getenv("CORVANE_SCREENSHOT")) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = shot->rgb(int(origin.x) + x, int(origin.y) + y);
                out << char(p >> 16 & 0xFF) << char(p >> 8 & 0xFF) << char(p & 0xFF);
            }
    }

    // The popup's text is on the screen: its box holds more than one colour.
    std::set<uint32_t> colours;
    // Two pixels are left off at each side so that the popup's edge does not add colours, and the
    // loops stop at the window's edge in case the popup reaches beyond it.
    for (int y = int(popup_box.y0) + 2; y < int(popup_box.y1) - 2 && y < height; ++y)
        for (int x = int(popup_box.x0) + 2; x < int(popup_box.x1) - 2 && x < width; ++x)
            colours.insert(shot->rgb(int(origin.x) + x, int(origin.y) + y));
    EXPECT_GT(colours.size(), 2u);

    // Rendered only now, when the first scene is gone and has cleared the global texture reader.
    const std::vector<uint32_t> headless = headless_blame_popup();
    ASSERT_EQ(headless.size(), size_t(width) * height);
    std::string first;
    EXPECT_EQ(differing_pixels(*shot, origin, headless, width, height, first), 0) << first;
}

} // namespace
