// The update window and the release-notes window on an Xvfb server: both reach the screen with
// their texts drawn. With CORVANE_SCREENSHOT_DIR set, the two screenshots are kept there.
#include "corvane/app/self_update/changelog_window.h"
#include "corvane/app/self_update/update_dialog.h"

#include <gtest/gtest.h>

#include "core/fs/default_file_system.h"
#include "corvane/app/windows/secondary_window_list.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "support/loop_pump.h"
#include "support/temp_dir.h"
#include "ui/controls/theme/theme.h"
#include "ui/window/factory/default_window_factory.h"

#include <cstdio>
#include <set>

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;

// The distinct colours of a window's client area on the screen; empty when the shot failed.
std::set<uint32_t> client_colors(const std::string& display, window* w, const std::string& keep_as) {
    // An empty set stands for "no picture yet", so the polling callers below try again instead of
    // failing.
    std::optional<window_dump> shot = test_support::take_screenshot(display);
    if (!shot || !w->native_window())
        return {};
    // The shot covers the whole display, so the window's own pixels are found by adding its client
    // origin to each x and y.
    const vec2 origin = px_client_to_screen(w->native_window());
    const vec2 size = px_get_client_size(w->native_window());
    std::set<uint32_t> colors;
    // Binary PPM: a text header with width, height and the largest channel value, then three bytes
    // a pixel, row by row. The header cuts the size to int just as the loops do, so it matches the
    // number of bytes that follow.
    std::string ppm = "P6\n" + std::to_string(int(size.x)) + " " + std::to_string(int(size.y)) + "\n255\n";
    for (int y = 0; y < int(size.y); ++y) {
        for (int x = 0; x < int(size.x); ++x) {
            const int sx = int(origin.x) + x, sy = int(origin.y) + y;
            // A pixel past the right or bottom edge of the shot becomes 0: the picture keeps its
            // full size, and that black counts as a colour too.
            const uint32_t c = sx < int(shot->width()) && sy < int(shot->height()) ? shot->rgb(sx, sy) : 0;
            colors.insert(c);
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x123456 gives the
            // bytes 12, 34, 56.
            ppm += char(c >> 16);
            ppm += char(c >> 8);
            ppm += char(c);
        }
    }
    // Each call overwrites the picture, so the one kept is from the last poll.
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR"))
        test_support::write_file(std::string(folder) + "/" + keep_as, ppm);
    return colors;
}

TEST(xvfb_update_windows, the_update_and_release_notes_windows_show_their_texts) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    test_support::environment_guard fonts({"FONTCONFIG_FILE"});
    // Set before the session starts and text is drawn, because fontconfig reads the variable when
    // it loads its configuration.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    test_support::temp_dir dir;
    test_support::write_file(dir / "changelog.txt", "<h1>Corvane Build 2080</h1><p>What changed.</p>");
    {
        default_window_factory factory(nullptr, nullptr, nullptr);
        test_support::xvfb_session session;
        ASSERT_TRUE(session.start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        SP<control> main_root = make_sp<control>();
        window* main_window = factory.create_window(nullptr, 300, 200, "main", 0, main_root.get());
        ASSERT_TRUE(main_window);
        secondary_window_list list;

        update_shell shell;
        shell.list = &list;
        shell.factory = &factory;
        shell.install_folder = dir / "install";
        shell.update_folder = dir / "update";
        // The stub never calls its callback, so no check result can change the window; what it
        // shows comes from the info passed in below.
        shell.services.check = [](const std::string&, const std::string&,
                                  std::function<void(result<update_info>)>) {
            return std::function<void()>([] {});
        };
        update_info info;
        info.latest_version = 2080;
        info.manifest_host = info.manifest_path = info.update_host = info.update_path = "x";
        info.update_url = "https://example.invalid/";
        update_window* update = open_update_dialog_impl("Corvane", "2079", "2079", "h", "/p", info, shell);
        ASSERT_TRUE(update);
        window* update_native = list.controls().back()->window();
        std::set<uint32_t> update_colors;
        // A blank window has one colour and a plain frame or panel adds a second; drawn text with
        // smoothed edges brings more, hence more than two.
        EXPECT_TRUE(pump_until([&] {
            update_colors = client_colors(session.display_name, update_native, "update_window.ppm");
            return update_colors.size() > 2;
        })) << update_colors.size();
        update_native->close();

        default_file_system files(px_main_queue, 1);
        show_changelog_file(files, &factory, &list, nullptr, dir / "changelog.txt");
        // A count of one is not enough, since the closed update window may still be the one
        // listed; the entry must also belong to another window.
        ASSERT_TRUE(pump_until(
            [&] { return list.controls().size() == 1 && list.controls()[0]->window() != update_native; }));
        window* notes = list.controls().back()->window();
        std::set<uint32_t> notes_colors;
        EXPECT_TRUE(pump_until([&] {
            notes_colors = client_colors(session.display_name, notes, "changelog_window.ppm");
            return notes_colors.size() > 2;
        })) << notes_colors.size();
        notes->close();
        // Lets the closed window leave the list while the list, the factory and the X session
        // still exist.
        pump_until([&] { return list.controls().empty(); });
    }
}

} // namespace
