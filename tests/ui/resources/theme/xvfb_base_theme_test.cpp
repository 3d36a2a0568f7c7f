// The built-in base theme alone (no theme file in the packages) styles a real window on an Xvfb
// server: a label, enabled and disabled buttons, check boxes, a radio list, a progress bar and
// containers, with the textures read from the shipped packages and DejaVu fonts. The screenshot is
// compared with its reviewed image; set CORVANE_UPDATE_GOLDEN=1 to rewrite it after a deliberate
// change (and look at it first).
#include "core/fs/default_file_system.h"
#include "platform/menu/px_menu.h"
#include "platform/px_dialog.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/glyph_cache.h"
#include "render/raster/skia_render_context.h"
#include "render/support/golden_image.h"
#include "render/texture/texture_cache.h"
#include "support/log_capture.h"
#include "support/loop_pump.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/progress/progress_bar_control.h"
#include "ui/widgets/toggles/checkbox_control.h"
#include "ui/widgets/toggles/radio_button_list_control.h"
#include "ui/window/factory/default_window_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_support::on_path;
using test_support::pump_until;

constexpr int window_width = 300;
constexpr int window_height = 250;
// The base theme's dialog colour: the screenshot finds the client area by it.
constexpr uint32_t dialog_rgb = 0xECECEC;

// A column that counts its draws, so the test knows when the window has painted.
class counted_column : public linear_container_control {
public:
    counted_column() : linear_container_control(column) {}
    void draw(px_render_context& context, rect clip) override {
        ++draws;
        linear_container_control::draw(context, clip);
    }
    int draws = 0;
};

SP<control> row_of(std::vector<SP<control>> children) {
    SP<linear_container_control> row(new linear_container_control(linear_container_control::row));
    row->set_spacing(8);
    row->set_centred_children(0x7);
    for (size_t i = 0; i < children.size(); ++i)
        row->insert_child(children[i].get(), int32_t(i));
    return row;
}

SP<control> button(const char* text, bool disabled) {
    SP<button_control> b(new button_control);
    b->set_label(text);
    if (disabled)
        b->add_attributes(theme_attribute::disabled, false);
    return b;
}

SP<control> check_box(const char* text, bool checked, bool disabled) {
    SP<checkbox_control> c(new checkbox_control(checked));
    c->set_label(text);
    c->set_disabled(disabled);
    return c;
}

class window_owner : public window_handler {
public:
    void close_request(std::function<void(bool)> reply) override { reply(true); }
    void window_destroyed(window&) override {}
};

TEST(xvfb_base_theme, the_base_theme_alone_styles_a_window_of_widgets_like_its_reviewed_image) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::environment_guard fonts({"FONTCONFIG_FILE"});
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    window_owner owner;
    test_support::xvfb_session session;
    ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
    install_raster_renderer();
    install_glyph_cache_hooks();

    // The shipped packages of the source tree, read through res:// like the program does.
    default_file_system files(px_main_queue, 2);
    resource_loader loader(files, resources_test::package_order, ".velvane-package");
    bool mounted = false;
    loader.setup_volumes({{"Packages/", CORVANE_SOURCE_DIR "/res", {}}},
                         std::make_unique<resources_test::scanned_flag>(&mounted));
    ASSERT_TRUE(pump_until([&] { return mounted; }));
    register_resource_url_protocols(files, loader);
    struct protocols_guard {
        ~protocols_guard() {
            clear_url_protocols();
            global_texture_cache().set_url_reader({});
        }
    } protocols;

    const SP<compiled_theme> theme = make_sp<compiled_theme>();
    bool ready = false;
    load_theme(
        theme, theme_load_request{"Default.velvane-theme", "", ""}, loader, make_sp<settings>(),
        [](SP<compiled_theme>, void* flag) { *static_cast<bool*>(flag) = true; }, &ready);
    ASSERT_TRUE(pump_until([&] { return ready; }));
    ASSERT_EQ(theme->source_paths, std::vector<std::string>{"{memory}/Base.velvane-theme"});
    ASSERT_TRUE(theme->load_errors.empty());

    SP<counted_column> root(new counted_column);
    root->set_class("dialog");
    root->set_spacing(10);
    SP<radio_button_list_control> radios(new radio_button_list_control(3, 1));
    radios->set_label(0, "Left");
    radios->set_label(1, "Middle");
    radios->set_label(2, "Right");
    SP<progress_bar_control> progress(new progress_bar_control);
    progress->set_progress(0.6f);
    const std::vector<SP<control>> children = {
        SP<control>(new label_control("Styled by the base theme")),
        row_of({button("Apply", false), button("Revert", true)}),
        row_of({check_box("Checked", true, false), check_box("Unchecked", false, false)}),
        row_of({check_box("Disabled", true, true), check_box("Off", false, true)}),
        radios,
        progress,
    };
    for (size_t i = 0; i < children.size(); ++i)
        root->insert_child(children[i].get(), int32_t(i));
    test_support::log_capture log;
    root->set_theme(theme.get());
    // Every value the base theme gives these controls is one of their properties.
    EXPECT_EQ(log.count_starting_with("no such prop"), 0);

    default_window_factory factory(nullptr, nullptr, nullptr);
    // The factory installs the message-box and menu window hooks for the process; the tests that run
    // after this one expect the headless platform's own.
    struct unhook {
        ~unhook() {
            px_set_dialog_box_hook(nullptr);
            px_set_menu_popup_hook(nullptr);
            px_set_menu_bar_hooks({});
        }
    } unhook_at_end;
    window* w = factory.create_window(nullptr, window_width, window_height, "base theme", 0, root.get());
    ASSERT_NE(w, nullptr);
    w->set_handler(&owner);
    w->show();
    ASSERT_TRUE(pump_until([&] { return root->draws > 0; }));
    px_pump_message_loop(0);

    std::string error;
    const std::optional<test_support::window_dump> shot =
        test_support::take_screenshot(session.display_name, &error);
    ASSERT_TRUE(shot) << error;
    int x0 = -1, y0 = -1;
    for (uint32_t y = 0; y < shot->height() && x0 < 0; ++y)
        for (uint32_t x = 0; x < shot->width(); ++x)
            if (shot->rgb(int(x), int(y)) == dialog_rgb) {
                x0 = int(x), y0 = int(y);
                break;
            }
    ASSERT_GE(x0, 0) << "the dialog's colour is nowhere on the screen";
    ASSERT_LE(x0 + window_width, int(shot->width()));
    ASSERT_LE(y0 + window_height, int(shot->height()));
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(window_width) * window_height);
    for (int y = 0; y < window_height; ++y)
        for (int x = 0; x < window_width; ++x)
            pixels.push_back(0xFF000000u | shot->rgb(x0 + x, y0 + y));
    test_support::check_against_golden("base_theme_window", pixels, window_width, window_height);
    w->close();
    px_pump_message_loop(0);
}

} // namespace
