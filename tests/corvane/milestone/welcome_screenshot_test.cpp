// A new tab shows the welcome page: `corvane` alone on Xvfb opens one window whose tab draws the
// welcome dialog in the middle of the window; the picture is kept as welcome_page.png.
#include "corvane/milestone/milestone_support.h"

#include "render/support/texture_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using namespace milestone;

TEST(welcome_screenshot, a_new_window_shows_the_welcome_dialog_in_its_middle) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    user_session user;
    ASSERT_TRUE(user.start_display());
    background_program corvane({"corvane"});
    const Window w = wait_for_window(user.peer(), "Corvane - Corvane");
    ASSERT_NE(w, 0u) << "no welcome window";
    const screen_area area = client_area(user.peer(), w);
    ASSERT_GT(area.width, 700);

    // The dialog is 700 wide at its least and centred: across the window's middle row its own
    // background starts just inside 350 left of the centre and not before. Painting may take a few
    // frames.
    const int centre_x = area.x + area.width / 2;
    const int centre_y = area.y + area.height / 2;
    std::optional<test_support::window_dump> dump;
    bool dialog_drawn = false;
    for (int attempt = 0; attempt < 50 && !dialog_drawn; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dump = test_support::take_screenshot(user.display_name());
        ASSERT_TRUE(dump);
        const uint32_t backdrop = dump->rgb(area.x + 20, centre_y);
        dialog_drawn = dump->rgb(centre_x - 345, centre_y) != backdrop &&
                       dump->rgb(centre_x + 345, centre_y) != backdrop &&
                       dump->rgb(centre_x - 356, centre_y) == backdrop &&
                       dump->rgb(centre_x + 356, centre_y) == backdrop;
    }
    EXPECT_TRUE(dialog_drawn) << "no 700-wide dialog across the middle of the window";
    const std::string png = test_support::png_of(dump->width(), dump->height(), [&](unsigned x, unsigned y) {
        return 0xFF000000u | dump->rgb(int(x), int(y));
    });
    std::ofstream(std::string(CORVANE_BIN_DIR) + "/welcome_page.png", std::ios::binary) << png;
}

} // namespace
