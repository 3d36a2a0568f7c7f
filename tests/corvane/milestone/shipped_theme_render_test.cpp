// The repository window drawn by the headless platform over the shipped packages, once with the
// light theme and once with the dark one: both are themed pictures, they differ, and no rule gave a
// control a property it does not have. The pictures are kept beside the test programs.
#include "corvane/milestone/milestone_support.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "platform/px_headless.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/support/texture_files.h"
#include "support/log_capture.h"
#include "support/loop_pump.h"
#include "support/temp_dir.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace milestone;

struct window_picture {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // What the program logged meanwhile.
    std::vector<std::string> log;
};

// The repository's window painted headless with the theme the user's preferences name, once two
// frames a little apart agree.
window_picture render_with_theme(const std::string& repository, const std::string& theme) {
    window_picture out;
    test_support::log_capture log;
    test_support::environment_guard platform({"CORVANE_PLATFORM"});
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_headless_config config;
    config.composition = false;
    px_headless_configure(config);
    if (!px_init("Corvane", "com.corvane"))
        return out;
    {
        test_support::temp_dir home;
        test_support::write_file(home.path() + "/data/Packages/User/Preferences.velvane-settings",
                                 "{\"theme\": \"" + theme + "\"}");
        in_process_application shell(home.path());
        if (shell.started() && shell.app().open_repository(repository, true)) {
            window* w = shell.app().windows()[0];
            px_window_t* native = w->native_window();
            repo_client_control* tab = main_application::current_tab(w);
            auto* browse = dynamic_cast<browse_tab_page*>(tab->model().page());
            test_support::pump_until([&] {
                return tab->model().is_ready() && browse && browse->page().repository_loaded &&
                       px_headless_present_count(native) > 0;
            });
            for (int round = 0; round < 100; ++round) {
                for (int i = 0; i < 10; ++i)
                    px_pump_message_loop(5);
                const int presents = px_headless_present_count(native);
                w->invalidate_all();
                test_support::pump_until([&] { return px_headless_present_count(native) > presents; });
                std::vector<uint32_t> frame;
                for (uint32_t p : px_headless_pixels(native, &out.width, &out.height))
                    frame.push_back(p & 0xFFFFFF);
                const bool settled = frame == out.pixels;
                out.pixels = std::move(frame);
                if (settled)
                    break;
            }
        }
    }
    px_shutdown();
    out.log = log.lines();
    return out;
}

void keep_picture(const window_picture& picture, const std::string& name) {
    const std::string png =
        test_support::png_of(unsigned(picture.width), unsigned(picture.height), [&](unsigned x, unsigned y) {
            return 0xFF000000u | picture.pixels[size_t(y) * size_t(picture.width) + x];
        });
    std::ofstream(std::string(CORVANE_BIN_DIR) + "/" + name, std::ios::binary) << png;
}

// The most common colour of the rows from y0 to y1, and how many colours they hold.
std::pair<uint32_t, size_t> ground_and_colours(const window_picture& picture, int y0, int y1) {
    std::map<uint32_t, size_t> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < picture.width; ++x)
            ++counts[picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)]];
    std::pair<uint32_t, size_t> most{0, 0};
    for (const auto& [colour, count] : counts)
        if (count > most.second)
            most = {colour, count};
    return {most.first, counts.size()};
}

// Average of red, green and blue over the picture, 0 to 255.
double brightness(const std::vector<uint32_t>& pixels) {
    double sum = 0;
    for (uint32_t p : pixels)
        sum += double((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
    return pixels.empty() ? 0 : sum / double(pixels.size());
}

TEST(shipped_theme, the_repository_window_is_themed_and_differs_between_light_and_dark) {
    // A private home and the test fonts.
    user_session user;
    auto repository = make_history_repository("themed");
    // A change in the working directory brings its section, a file header, a badge and a hunk.
    repository->write("README", "changed\n");
    const window_picture light = render_with_theme(repository->path(), "Corvane.velvane-theme");
    const window_picture dark = render_with_theme(repository->path(), "Corvane Dark.velvane-theme");
    ASSERT_FALSE(light.pixels.empty()) << "the repository's window never painted";
    ASSERT_EQ(light.pixels.size(), dark.pixels.size());
    keep_picture(light, "shipped_theme_light.png");
    keep_picture(dark, "shipped_theme_dark.png");

    for (const window_picture* picture : {&light, &dark}) {
        // Not one flat ground with a little text: the tool bar has a surface of its own over the
        // window's, and rows, badges and icons bring many colours.
        const auto [ground, colours] = ground_and_colours(*picture, 0, picture->height);
        EXPECT_GT(colours, 100u);
        EXPECT_NE(ground_and_colours(*picture, 0, 12).first, ground) << "the tool bar has no surface";
        for (const std::string& line : picture->log) {
            EXPECT_EQ(line.find("no such prop"), std::string::npos) << line;
            EXPECT_EQ(line.find("Errors parsing theme"), std::string::npos) << line;
            EXPECT_EQ(line.find("Unable to decode"), std::string::npos) << line;
        }
    }
    size_t differing = 0;
    for (size_t i = 0; i < light.pixels.size(); ++i)
        differing += light.pixels[i] != dark.pixels[i];
    EXPECT_GT(differing, light.pixels.size() / 2) << "most of the window changes with the theme";
    EXPECT_GT(brightness(light.pixels), brightness(dark.pixels) + 60);
}

} // namespace
