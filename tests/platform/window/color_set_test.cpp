// A colour-set change of the desktop: each window reacts to the first of a burst (500 ms), reads the
// dark setting again, and a window with its own title bar hears frame appearance changed.
#include "platform/support/platform_test_support.h"

#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

class color_set_test : public headless_platform {
protected:
    void SetUp() override {
        saved_dark_ = std::getenv("CORVANE_DARK") ? std::getenv("CORVANE_DARK") : "";
        unsetenv("CORVANE_DARK");
        unsetenv("GTK_THEME");
        headless_platform::SetUp();
    }
    void TearDown() override {
        headless_platform::TearDown();
        if (!saved_dark_.empty())
            setenv("CORVANE_DARK", saved_dark_.c_str(), 1);
    }

    void announce(int after_ms) {
        clock.advance(after_ms);
        px_headless_color_set_changed();
        pump();
    }

private:
    std::string saved_dark_;
};

TEST_F(color_set_test, a_burst_of_changes_reaches_a_custom_title_bar_once) {
    handler_log& custom = new_log();
    handler_log& plain = new_log();
    px_window_t* custom_window = open_window(custom);
    px_window_t* plain_window = open_window(plain);
    ASSERT_TRUE(custom_window && plain_window);
    custom_window->custom_title_bar = true;
    pump();
    custom.clear();

    announce(0);
    EXPECT_EQ(custom.of_kind(px_event_frame_appearance_changed).size(), 1u);
    announce(300); // the same burst
    announce(300); // 300 ms after the previous one: still the same burst
    EXPECT_EQ(custom.of_kind(px_event_frame_appearance_changed).size(), 1u);
    announce(501);
    EXPECT_EQ(custom.of_kind(px_event_frame_appearance_changed).size(), 2u);
    EXPECT_TRUE(plain.of_kind(px_event_frame_appearance_changed).empty());
    EXPECT_EQ(custom.of_kind(px_event_frame_appearance_changed)[0].window, custom_window);
}

TEST_F(color_set_test, a_change_reads_the_dark_setting_again) {
    handler_log& log = new_log();
    ASSERT_NE(open_window(log), nullptr);
    pump();
    EXPECT_FALSE(px_state.system_dark);
    px_headless_config config;
    config.theme_name = "Adwaita-dark";
    px_headless_configure(config);
    announce(0);
    EXPECT_TRUE(px_state.system_dark);
    config.theme_name = "Adwaita";
    px_headless_configure(config);
    announce(100); // inside the burst: not read
    EXPECT_TRUE(px_state.system_dark);
    announce(600);
    EXPECT_FALSE(px_state.system_dark);
}

} // namespace
