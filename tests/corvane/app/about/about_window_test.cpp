// The about dialog: the window it asks for (owner, size at UI scales 1 and 2, flags, title), its
// texts, Escape closing the window once, and the close commands.
#include "corvane/app/about/about_window.h"

#include <gtest/gtest.h>

#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/support/platform_test_support.h"
#include "render/raster/skia_render_context.h"
#include "render/support/golden_image.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/title_bar/title_bar_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_list.h"

namespace {

// The labels measure in the test fonts only.
const bool test_fonts = [] {
    // Runs while the program's globals are initialised, ahead of the tests, because fontconfig
    // reads this variable when it loads its configuration. The last argument replaces a value
    // already in the environment.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    return true;
}();

// The arguments of one create_window() call. The title is copied and the root held through SP, so
// both can be examined after show_about_window() has returned.
struct asked_window {
    window* parent = nullptr;
    double width = 0;
    double height = 0;
    std::string title;
    uint32_t flags = 0;
    SP<control> root;
};

// Records what it is asked for and makes nothing.
class refusing_factory : public window_factory {
public:
    window* create_window(window* parent, double width, double height, const char* title, uint32_t flags,
                          control* root) override {
        asked.push_back({parent, width, height, title, flags, SP<control>(root)});
        // Null is also what show_about_window() must hand back, so the test covers a factory that
        // makes no window.
        return nullptr;
    }
    std::vector<asked_window> asked;
};

TEST(about_window, asks_for_an_unowned_fixed_dialog_scaled_with_the_ui) {
    // ui_scale is shared by the whole program, so its value is kept here and put back after the
    // loop.
    const double saved_scale = ui_scale;
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ui_scale = scale;
        // A new factory for each scale, so exactly one request is expected in each round.
        refusing_factory factory;
        EXPECT_EQ(show_about_window(nullptr, factory, nullptr), nullptr);
        ASSERT_EQ(factory.asked.size(), 1u);
        const asked_window& a = factory.asked[0];
        EXPECT_EQ(a.parent, nullptr);
        EXPECT_EQ(a.width, 325 * scale);
        EXPECT_EQ(a.title, "Corvane");
        EXPECT_EQ(a.flags, uint32_t(px_window_dialog | px_window_fixed_size));
        // The requested root is the title bar, and the about dialog is its content; the checked
        // casts confirm both before the grid inside is reached.
        auto* bar = dynamic_cast<title_bar_control*>(a.root.get());
        ASSERT_NE(bar, nullptr);
        auto* dialog = dynamic_cast<about_window*>(bar->content());
        ASSERT_NE(dialog, nullptr);
        auto* grid = static_cast<grid_container_control*>(dialog->first_child());
        // The content height comes from measuring the grid rather than from a constant, so it
        // follows the fonts. It is measured with ui_scale already set, so just the 16 around it is
        // multiplied: 16 at scale 1, 32 at scale 2.
        const double content = grid->measure({0, 0}).preferred.y;
        EXPECT_EQ(a.height, content + 16 * scale);
        const char* texts[] = {"Corvane", about_legal_notice, "Stable Channel, Build 2079"};
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(static_cast<label_control*>(grid->find_control(row, 0))->text(), texts[row]);
        EXPECT_STREQ(dialog->class_text(), "dialog window");
    }
    ui_scale = saved_scale;
}

class about_window_shown : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        install_raster_renderer();
        // Made here rather than with the fixture, so that it comes after the platform and the
        // renderer are set up.
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        headless_platform::TearDown();
        factory.reset();
    }
    // Hands Escape straight to the control's preview_event() and returns whether it was taken, so
    // it works even when no window is left to route the key.
    static bool key(control& c, bool down) {
        px_event_t event(px_event_key, nullptr);
        event.key.down = down;
        event.key.key_code = px_key_escape;
        return c.preview_event(event);
    }
    std::unique_ptr<default_window_factory> factory;
};

TEST_F(about_window_shown, escape_closes_the_window_once_and_the_close_commands_are_there) {
    window* w = show_about_window(nullptr, *factory, nullptr);
    ASSERT_NE(w, nullptr);
    pump();
    ASSERT_EQ(list_windows().size(), 1u);
    auto* bar = static_cast<title_bar_control*>(w->get_root_control());
    // Held through SP because the key release is sent to the dialog after its window has closed.
    const SP<control> dialog(bar->content());

    std::vector<std::unique_ptr<command>> commands;
    dialog->create_commands(commands);
    std::vector<std::string> names;
    for (const auto& c : commands)
        names.push_back(c->name());
    // The three names must be present; their order and further commands do not matter.
    for (const char* name : {"cancel", "close_window", "close"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // Enter is the counter-example: a dialog that took every key would pass the Escape checks
    // below.
    px_event_t other(px_event_key, nullptr);
    other.key.down = true;
    other.key.key_code = px_key_enter;
    EXPECT_FALSE(dialog->preview_event(other));
    EXPECT_TRUE(key(*dialog, true));
    pump();
    EXPECT_TRUE(list_windows().empty());
    // The release arrives after the window is gone. It must still be taken, yet not lead to a
    // second close.
    EXPECT_TRUE(key(*dialog, false)) << "the release is taken";
    pump();
    EXPECT_TRUE(list_windows().empty());
}

// The whole window as drawn, against its reviewed image (CORVANE_UPDATE_GOLDEN=1 rewrites it).
TEST_F(about_window_shown, looks_as_reviewed) {
    window* w = show_about_window(nullptr, *factory, nullptr);
    ASSERT_NE(w, nullptr);
    pump();
    int width = 0, height = 0;
    // The pixels are read while the window is open, and both sizes must be positive before the
    // comparison uses them.
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &width, &height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    test_support::check_against_golden("about_window", pixels, width, height);
    // Closed and pumped here, so the window is gone before TearDown() takes the platform away.
    w->close();
    pump();
}

} // namespace
