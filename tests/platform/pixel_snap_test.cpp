// Pixel snapping and the UI scale: the results are reproduced bit for bit.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/support/platform_test_support.h"

namespace {

// ui_scale is global, so the value found at construction is put back on scope exit, even when a
// test returns early.
class ui_scale_restorer {
public:
    ui_scale_restorer() : saved_(ui_scale) {}
    ~ui_scale_restorer() { ui_scale = saved_; }

private:
    double saved_;
};

TEST(pixel_snap, round_takes_the_nearer_integer_with_its_tie_rule) {
    struct case_t {
        double y;
        double expected;
    };
    // Ties depend on size: 0.5 and 1.5 go towards zero, 2.5 and 3.5 away from it, and negative
    // values mirror this. The last row is the largest double below one half; adding 0.5 to it and
    // taking the floor would give 1, not the expected 0.
    const case_t cases[] = {
        {0.5, 0},
        {1.5, 1},
        {2.5, 3},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -1},
        {-2.5, -3},
        {0.7, 1},
        {-0.7, -1},
        {0.0, 0},
        {-0.0, 0},
        {1e15 + 0.5, 1e15 + 1},
        {0.49999999999999994, 0},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(snap_round(c.y), c.expected) << c.y;
}

TEST(pixel_snap, ui_scaled_at_several_scales) {
    ui_scale_restorer guard;
    struct case_t {
        double scale;
        double x;
        double expected;
    };
    // The product is rounded by the same rule: 1.25 * 2 = 2.5 gives 3, and 1.5 * -3 = -4.5 gives
    // -5.
    const case_t cases[] = {
        {1, 2.5, 3}, {1, 1.5, 1}, {1, 0.5, 0}, {1.25, 2, 3}, {1.25, 4, 5}, {2, -1.25, -3}, {1.5, -3, -5},
    };
    for (const case_t& c : cases) {
        ui_scale = c.scale;
        EXPECT_EQ(ui_scaled(c.x), c.expected) << c.scale << " " << c.x;
    }
}

TEST(pixel_snap, ui_scale_setting_keeps_its_range) {
    ui_scale_restorer guard;
    log_capture log;
    ui_scale = 1;
    // A value outside 0.1 to 4, or NaN, returns false, leaves the scale as it was and logs
    // nothing. Both ends of the range are accepted.
    EXPECT_FALSE(apply_ui_scale_setting(5));
    EXPECT_FALSE(apply_ui_scale_setting(0.05));
    EXPECT_FALSE(apply_ui_scale_setting(std::nan("")));
    EXPECT_EQ(ui_scale, 1);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(apply_ui_scale_setting(0.1));
    EXPECT_EQ(ui_scale, 0.1);
    EXPECT_TRUE(apply_ui_scale_setting(4));
    EXPECT_EQ(ui_scale, 4);
    EXPECT_TRUE(log.contains("UI scale: 0.1"));
    EXPECT_TRUE(log.contains("UI scale: 4"));
    // The same value again logs nothing.
    EXPECT_TRUE(apply_ui_scale_setting(4));
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(pixel_snap, snapping_points_and_rectangles) {
    // Coordinates are scaled, rounded and divided back: 1.25 * 2 = 2.5 rounds to 3 and gives 1.5,
    // while 0.75 * 2 = 1.5 rounds to 1 and gives 0.5.
    const vec2 p = snap_point(2, {1.25, 0.75});
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, 0.5);
    const rect r = snap_rect(2, {1.25, 0.75, 3.3, -0.75});
    EXPECT_EQ(r.x0, 1.5);
    EXPECT_EQ(r.y0, 0.5);
    EXPECT_EQ(r.x1, 3.5);
    EXPECT_EQ(r.y1, -0.5); // R(-1.5) = -1
    // The near corner rounds down and the far one up: 0.5 * 1.5 = 0.75 becomes 0, and 1.1 * 1.5 =
    // 1.65 becomes 2, which is 4/3 after dividing back.
    const rect outward = snap_rect_outward(1.5, {0.5, 0.5, 1.1, 1.1});
    EXPECT_EQ(outward.x0, 0);
    EXPECT_EQ(outward.y0, 0);
    EXPECT_EQ(outward.x1, 4.0 / 3);
    EXPECT_EQ(outward.y1, 4.0 / 3);
}

TEST(pixel_snap, event_pixel_rounding_truncates_after_the_half) {
    EXPECT_EQ(px_pixel_round(10.1, 1), 10);
    EXPECT_EQ(px_pixel_round(10.5, 1), 11);
    // Below 1 the subtraction is exact, so a half rounds down.
    EXPECT_EQ(px_pixel_round(0.5, 1), 0);
    EXPECT_EQ(px_pixel_round(0.7, 1), 1);
    // The scale is applied before rounding: 2.25 * 2 = 4.5 gives 5.
    EXPECT_EQ(px_pixel_round(2.25, 2), 5);
    EXPECT_EQ(px_pixel_round(200, 1.25), 250);
}

class pixel_snap_windows : public headless_platform {};

TEST_F(pixel_snap_windows, window_variants_follow_the_dpi_mode) {
    struct case_t {
        px_dpi_mode_t dpi_mode;
        double system_scale;
        double expected_with_window; // the window sits on a monitor of scale 2
    };
    // In system mode 0.5 * 1.5 = 0.75 rounds to 1 and gives 1 / 1.5. In per-monitor mode the
    // monitor's scale of 2 counts, so 0.5 is already a whole pixel and stays.
    const case_t cases[] = {{px_dpi_mode_t::system, 1.5, 1 / 1.5}, {px_dpi_mode_t::per_monitor_v2, 1.5, 0.5}};
    for (const case_t& c : cases) {
        px_headless_config config;
        config.monitors = {{0, 0, 3840, 2160, 2.0}};
        config.dpi_mode = c.dpi_mode;
        config.system_scale = c.system_scale;
        // The mode and scales are passed in at start, so each case starts the platform again and
        // opens its own window.
        start(config);
        handler_log& log = new_log();
        px_window_t* window = open_window(log);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(snap_value_for_window(window, 0.5), c.expected_with_window) << px_dpi_mode_text(c.dpi_mode);
        // Without a window there is no monitor to ask, so the system scale applies in both modes.
        EXPECT_EQ(snap_value_for_window(nullptr, 0.5), 1 / 1.5) << px_dpi_mode_text(c.dpi_mode);
        const vec2 p = snap_point_for_window(window, {0.5, 0.5});
        EXPECT_EQ(p.x, c.expected_with_window);
    }
}

} // namespace
