// Typing into widget text fields in a real window on a private Xvfb server: a framed single-line
// field and a multi-line field take keys typed through XTest, the buffers hold what was typed, the
// frame marks its field "highlighted" while it has the focus, and the screen matches its reviewed
// image.
#include "core/fs/default_file_system.h"
#include "platform/px_window.h"
#include "platform/support/json_values.h"
#include "platform/support/xvfb_session.h"
#include "platform/window/key_binding_table.h"
#include "render/px_render_context.h"
#include "render/raster/skia_render_context.h"
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "support/loop_pump.h"
#include "text/view/control/text_line_control.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_controls.h"
#include "ui/window/support/window_test_support.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

// Sizes the window, the layout and the golden image alike, so changing either number also needs a
// new reviewed image.
constexpr int fields_scene_width = 320;
constexpr int fields_scene_height = 150;

// The two fields on the running platform's main queue, with no packages mounted: the settings are
// the fields' own.
struct typed_fields_scene {
    // The order matters: each of these is built from the ones above it, and destruction runs the
    // other way.
    default_file_system files{px_main_queue, 1};
    resource_loader loader{files, resources_test::package_order, ".velvane-package"};
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory renderers;
    // An opaque backdrop behind both fields; its count of draws tells the test when the window has
    // painted.
    SP<test_support::painted_backdrop> root = make_sp<test_support::painted_backdrop>(0xFFE8E4DCu);
    SP<skyline_widget_control> line;
    SP<text_line_control> frame;
    SP<skyline_widget_control> area_text;
    SP<scroll_area_control> area;

    typed_fields_scene() {
        // Fonts and layouts are filled in before the first field is created from this environment.
        // Both are plain pointers to objects that live as long as the scene.
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &renderers;
        root->set_bounds({0, 0, fields_scene_width, fields_scene_height});
        line = make_sp<skyline_widget_control>(environment, 0, field_settings(), true);
        frame = new_text_line_control(line);
        // The numbers are left, top, right and bottom: the frame spans 10 to 310 across and is 24
        // high, and the area below it starts 12 further down.
        frame->set_bounds({10, 10, fields_scene_width - 10, 34});
        root->add_child(frame.get());
        area_text = make_sp<skyline_widget_control>(environment, 1, field_settings(), true);
        area = make_sp<scroll_area_control>(area_text.get(), area_text.get());
        area->set_bounds({10, 46, fields_scene_width - 10, fields_scene_height - 10});
        root->add_child(area.get());
    }
    ~typed_fields_scene() {
        // The root was given raw pointers, so both children are taken out before the members
        // holding them are destroyed.
        root->remove_child(area.get());
        root->remove_child(frame.get());
    }
    // Each field gets its own object, so a change to one cannot reach the other. The fixed font
    // and size keep the golden image repeatable.
    static SP<settings> field_settings() {
        SP<settings> values = make_sp<settings>();
        values->set("font_face", value("DejaVu Sans Mono"));
        values->set("font_size", value(9));
        values->set("gutter", value(false));
        values->set("word_wrap", value(false));
        return values;
    }
};

using test_support::tap;

void type(Display* peer, const std::string& letters) {
    // Looks each key up by a name made of the single character, which works for letters and
    // digits. Return or space have longer names and must be tapped by their symbols.
    for (char c : letters)
        tap(peer, XStringToKeysym(std::string(1, c).c_str()));
}

TEST(xvfb_typed_fields, typed_keys_reach_the_focused_field_and_show_on_the_screen) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::use_test_fonts();
    // Outlives the factory, which is given its address.
    key_binding_table table;
    // Only enter and backspace are bound; the letters typed below reach the fields without a
    // binding.
    parse_key_bindings(table, parse_value(R"([
        {"keys": ["enter"], "command": "insert", "args": {"characters": "\n"}},
        {"keys": ["backspace"], "command": "left_delete"}
    ])"));
    std::optional<window_dump> shot;
    vec2 origin;
    std::string line_text, area_text;
    {
        recording_owner owner;
        default_window_factory factory(&table, nullptr, nullptr);
        xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        typed_fields_scene scene;
        window* w = factory.create_window(nullptr, fields_scene_width, fields_scene_height, "Corvane fields",
                                          0, scene.root.get());
        ASSERT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        ASSERT_TRUE(pump_until([&] { return scene.root->draws > 0; }));
        px_activate_window(w->native_window());
        // Focus is required here, unlike a mere wait, because the keys injected by XTest go to
        // whichever window has it.
        ASSERT_TRUE(pump_until([&] { return px_window_has_focus(w->native_window()); }));

        Display* peer = session.peer;
        const auto highlighted = [](control& c) {
            return (c.attributes() & theme_attribute::highlighted) != 0;
        };
        // Chooses the field within the window; the focus awaited above belongs to the window as a
        // whole.
        focus(*scene.line);
        // Checked without running the loop in between, so the mark has to be set by the focus
        // change itself.
        EXPECT_TRUE(highlighted(*scene.line)) << "the frame marks its field while it has the focus";
        type(peer, "abc");
        tap(peer, XK_Return);
        type(peer, "def");
        tap(peer, XK_BackSpace);
        // "abc", enter, "def" and backspace leave "abcde". The keys are still on their way when
        // they have been sent, so this must be reached before the focus moves, or late letters
        // would land in the other field.
        EXPECT_TRUE(pump_until([&] { return scene.line->text() == "abcde"; })) << scene.line->text();

        focus(*scene.area_text);
        EXPECT_FALSE(highlighted(*scene.line));
        type(peer, "one");
        tap(peer, XK_Return);
        type(peer, "two");
        tap(peer, XK_BackSpace);
        // The same sequence keeps its line break here: "one", a break and "two" without its last
        // letter.
        EXPECT_TRUE(pump_until([&] { return scene.area_text->text() == "one\ntw"; }))
            << scene.area_text->text();
        // Copied out because the scene is gone when the final expectations run.
        line_text = scene.line->text();
        area_text = scene.area_text->text();

        // Without the focus no caret blinks, so the picture does not depend on when it is taken.
        focus_as_leaf(*scene.root);
        // One more paint is awaited after the focus has moved, so the picture no longer holds a
        // caret from before.
        const int draws = scene.root->draws;
        scene.root->invalidate();
        ASSERT_TRUE(pump_until([&] { return scene.root->draws > draws; }));
        px_pump_message_loop(0);
        origin = px_client_to_screen(w->native_window());
        std::string error;
        shot = test_support::take_screenshot(session.display_name, &error);
        ASSERT_TRUE(shot) << error;
        // The scene is destroyed at the end of this block, so the window showing it has to be gone
        // by then.
        w->close();
        pump_until([&] { return owner.destroyed > 0; });
    }
    EXPECT_EQ(line_text, "abcde") << "the single-line field drops the line break";
    EXPECT_EQ(area_text, "one\ntw");
    // Ensures that the copy below stays within the dump.
    ASSERT_LE(origin.x + fields_scene_width, shot->width());
    ASSERT_LE(origin.y + fields_scene_height, shot->height());
    // Collected row by row with the top byte set to opaque, so that 0x102030 is compared as
    // 0xFF102030.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < fields_scene_height; ++y)
        for (int x = 0; x < fields_scene_width; ++x)
            pixels.push_back(0xFF000000u | shot->rgb(int(origin.x) + x, int(origin.y) + y));
    test_support::check_against_golden("typed_fields", pixels, fields_scene_width, fields_scene_height);
}

} // namespace
