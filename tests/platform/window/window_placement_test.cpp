// Window placement on the headless backend: the placement text written and restored (scales, field
// counts, show commands, full screen, rectangles off every monitor), moving and sizing by the
// client area, monitors and titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/px_placement.h"
#include "platform/support/platform_test_support.h"

namespace {

// Checks how the headless window backend saves, restores and limits window geometry by comparing
// the resulting client area in pixels and the placement text with exact values. Most tests open a
// window, give it a rectangle or a placement text, pump the loop so that queued changes take
// effect, and then read the state back. The placement text is in DIP while the area read back is
// in pixels, so expected numbers differ by the monitor scale wherever that is not 1. Tests that
// need particular monitors, scales or a caption start the platform with their own config before
// opening a window.
struct client_area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const client_area&) const = default;
};

// Lets a failed comparison print the area as "150,300 1500x900" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const client_area& a) {
    return out << a.x << "," << a.y << " " << a.width << "x" << a.height;
}

// Reads the position and size the backend holds now, in pixels. Changes still waiting in the loop
// or in a batch are not in it, so pump first.
client_area area_of(px_window_t* window) {
    client_area a;
    px_headless_client_rect(window, &a.x, &a.y, &a.width, &a.height);
    return a;
}

// Twelfth and last field of the text as it is written. Reading accepts texts without it, as the
// eleven-field case below shows.
const std::string no_desktop = ",00000000000000000000000000000000";

class window_placement : public headless_platform {
protected:
    // One monitor of the given scale in the per-monitor mode.
    void start_scaled(double scale, int frame_top = 0) {
        px_headless_config config;
        config.dpi_mode = px_dpi_mode_t::per_monitor_v2;
        config.monitors = {{0, 0, 2880, 1620, scale}};
        config.frame_top = frame_top;
        start(config);
    }

    // Takes pixels, not DIP. The configure call stands in for the window system placing the
    // window, and the pump delivers it before the caller reads anything. The window is still
    // hidden on return, so tests that need it mapped call px_show_window themselves.
    px_window_t* window_at(client_area a) {
        px_window_t* window = open_window(new_log());
        px_headless_configure_window(window, a.x, a.y, a.width, a.height);
        pump();
        return window;
    }
};

TEST_F(window_placement, a_150_percent_window_writes_its_restored_rectangle_in_dip_and_restores_it) {
    start_scaled(1.5);
    px_window_t* window = window_at({150, 300, 1500, 900});
    // Each edge is divided by the scale of 1.5: left 150 gives 100, top 300 gives 200, right 150 +
    // 1500 = 1650 gives 1100, and bottom 300 + 900 = 1200 gives 800.
    const std::string text = px_window_placement_text(window);
    // Bottom, left, top, right.
    EXPECT_EQ(text, "0,0,1,-1,-1,-1,-1,800,100,200,1100" + no_desktop);

    px_window_t* restored = open_window(new_log());
    px_restore_window_placement(restored, text.c_str(), true, true);
    pump();
    EXPECT_EQ(area_of(restored), (client_area{150, 300, 1500, 900}));
    // Writing again must give the same text, or the window would drift a little with each save and
    // restore.
    EXPECT_EQ(px_window_placement_text(restored), text);
    EXPECT_FALSE(px_headless_mapped(restored)) << "restoring never shows the window";
    // This size is in DIP as well: 1500 / 1.5 = 1000 and 900 / 1.5 = 600.
    const vec2 size = px_get_restored_client_size(restored);
    EXPECT_EQ(size.x, 1000);
    EXPECT_EQ(size.y, 600);
}

TEST_F(window_placement, a_window_left_of_the_main_monitor_restores_where_it_was) {
    // Rounding toward zero would move such a window one pixel right at every save and restore.
    px_headless_config config;
    config.dpi_mode = px_dpi_mode_t::per_monitor_v2;
    config.monitors = {{0, 0, 1920, 1080, 1.0}, {-1920, 0, 1920, 1080, 1.0}};
    start(config);
    px_window_t* window = window_at({-150, 300, 800, 600});
    const std::string text = px_window_placement_text(window);
    // Coordinates may be negative because the second monitor starts at x = -1920. The right edge
    // is -150 + 800 = 650 and the bottom is 300 + 600 = 900.
    EXPECT_EQ(text, "0,0,1,-1,-1,-1,-1,900,-150,300,650" + no_desktop);

    px_window_t* restored = open_window(new_log());
    px_restore_window_placement(restored, text.c_str(), true, true);
    pump();
    EXPECT_EQ(area_of(restored), (client_area{-150, 300, 800, 600}));
    EXPECT_EQ(px_window_placement_text(restored), text);
}

TEST_F(window_placement, eleven_fields_restore_and_other_counts_are_ignored_whole) {
    px_window_t* window = window_at({10, 20, 200, 100});
    // Bottom 400, left 50, top 60 and right 350 give a width of 350 - 50 = 300 and a height of 400
    // - 60 = 340.
    px_restore_window_placement(window, "0,0,1,-1,-1,-1,-1,400,50,60,350", false, true);
    pump();
    EXPECT_EQ(area_of(window), (client_area{50, 60, 300, 340}));

    // The first text has ten fields. The last has the right count, but its final field is not a
    // number; the window must not take the three good edges before it.
    for (const char* text : {"0,0,1,-1,-1,-1,-1,400,50,60", "", "garbage", "0,0,1,-1,-1,-1,-1,9,9,9,x"}) {
        px_restore_window_placement(window, text, false, true);
        pump();
        EXPECT_EQ(area_of(window), (client_area{50, 60, 300, 340})) << text;
    }
    // A null window is accepted by both calls: the restore does nothing, and the text comes back
    // empty.
    px_restore_window_placement(nullptr, "0,0,1,-1,-1,-1,-1,400,50,60,350", false, true);
    EXPECT_EQ(px_window_placement_text(nullptr), "");
}

TEST_F(window_placement, a_rectangle_that_is_inverted_or_out_of_range_is_ignored_whole) {
    px_window_t* window = window_at({10, 20, 200, 100});
    // In the first text the width is 2000000000 + 2000000000 = 4000000000, more than a 32-bit int
    // holds. In the third it is 50 - 300 = -250, and in the fourth the height is 60 - 400 = -340.
    const char* texts[] = {
        // Values whose width overflows the pixel arithmetic.
        "0,0,1,-1,-1,-1,-1,2000000000,-2000000000,-2000000000,2000000000",
        "0,0,1,-1,-1,-1,-1,9223372036854775807,0,0,9223372036854775807",
        // Right edge left of the left one, bottom above the top: negative sizes.
        "0,0,1,-1,-1,-1,-1,400,300,60,50",
        "0,0,1,-1,-1,-1,-1,60,50,400,300",
    };
    // The same window serves all the texts, so the starting area must survive each one; a single
    // wrongly applied text would also fail the cases after it.
    for (const char* text : texts) {
        px_restore_window_placement(window, text, false, true);
        pump();
        EXPECT_EQ(area_of(window), (client_area{10, 20, 200, 100})) << text;
    }
}

TEST_F(window_placement, show_command_3_waits_hidden_until_the_window_is_shown_maximised) {
    px_window_t* window = open_window(new_log());
    // The third field is the show command, 3 for maximised and 1 for normal. The rectangle beside
    // it is the one to return to, not the maximised size.
    px_restore_window_placement(window, ("0,0,3,-1,-1,-1,-1,500,100,100,700" + no_desktop).c_str(), false,
                                false);
    pump();
    EXPECT_FALSE(px_headless_mapped(window));
    EXPECT_FALSE(px_is_window_maximized(window));
    px_show_window(window);
    pump();
    EXPECT_TRUE(px_headless_mapped(window));
    EXPECT_TRUE(px_is_window_maximized(window));
    EXPECT_EQ(px_window_placement_text(window), "0,0,3,-1,-1,-1,-1,500,100,100,700" + no_desktop);
}

TEST_F(window_placement, the_restored_rectangle_stays_while_the_window_is_maximised) {
    px_window_t* window = window_at({40, 50, 200, 100});
    px_show_window(window);
    // Maximising has to come before the configure below. A size that arrives while the window is
    // in the normal state would replace the restored rectangle.
    px_set_window_maximized(window, true);
    // The window manager then makes it as large as the work area.
    px_headless_configure_window(window, 0, 0, 1920, 1080);
    pump();
    EXPECT_TRUE(px_is_window_maximized(window));
    const vec2 size = px_get_restored_client_size(window);
    EXPECT_EQ(size.x, 200);
    EXPECT_EQ(size.y, 100);
    // The show command is now 3, but the edges still describe the earlier area: right 40 + 200 =
    // 240 and bottom 50 + 100 = 150.
    EXPECT_EQ(px_window_placement_text(window), "0,0,3,-1,-1,-1,-1,150,40,50,240" + no_desktop);
}

TEST_F(window_placement, the_window_hears_when_it_becomes_maximised_and_when_it_stops) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    px_show_window(window);
    pump();
    px_set_window_maximized(window, true);
    // Repeating a request for the state the window already has must not send a second event.
    px_set_window_maximized(window, true);
    pump();
    EXPECT_EQ(log.of_kind(px_event_maximized).size(), 1u);
    EXPECT_TRUE(log.of_kind(px_event_restored).empty());
    px_set_window_maximized(window, false);
    pump();
    EXPECT_EQ(log.of_kind(px_event_maximized).size(), 1u);
    EXPECT_EQ(log.of_kind(px_event_restored).size(), 1u);
    // Shown maximised from the start: the first state is a change too.
    handler_log& later_log = new_log();
    px_window_t* later = open_window(later_log);
    px_set_window_maximized(later, true);
    px_show_window(later);
    pump();
    EXPECT_EQ(later_log.of_kind(px_event_maximized).size(), 1u);
}

TEST_F(window_placement,
       a_full_screen_window_writes_its_earlier_placement_and_a_restore_re_enters_full_screen) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    px_headless_configure_window(window, 100, 100, 400, 300);
    pump();
    px_set_full_screen(window, true);
    pump();
    EXPECT_TRUE(px_headless_full_screen(window));
    EXPECT_EQ(area_of(window), (client_area{0, 0, 1920, 1080})) << "covers its monitor";
    EXPECT_EQ(log.of_kind(px_event_full_screen_entered).size(), 1u);
    const std::string text = px_window_placement_text(window);
    // The first field is 1 for full screen. The rest holds the area from before: bottom 100 + 300
    // = 400 and right 100 + 400 = 500, not the monitor's 1920 x 1080.
    EXPECT_EQ(text, "1,0,1,-1,-1,-1,-1,400,100,100,500" + no_desktop);

    handler_log& restored_log = new_log();
    px_window_t* restored = open_window(restored_log);
    px_restore_window_placement(restored, text.c_str(), true, false);
    pump();
    EXPECT_TRUE(px_headless_full_screen(restored));
    EXPECT_EQ(area_of(restored), (client_area{0, 0, 1920, 1080}));
    EXPECT_EQ(px_window_placement_text(restored), text);

    // Leaving full screen must find the normal rectangle that came from the text, since this
    // window never had that area on screen before.
    px_set_full_screen(restored, false);
    pump();
    EXPECT_FALSE(px_headless_full_screen(restored));
    EXPECT_EQ(area_of(restored), (client_area{100, 100, 400, 300}));
    EXPECT_EQ(restored_log.of_kind(px_event_full_screen_left).size(), 1u);

    // Without apply_full_screen the window keeps its state and takes the normal placement.
    px_window_t* plain = open_window(new_log());
    px_restore_window_placement(plain, text.c_str(), false, false);
    pump();
    EXPECT_FALSE(px_headless_full_screen(plain));
    EXPECT_EQ(area_of(plain), (client_area{100, 100, 400, 300}));
}

TEST_F(window_placement, a_rectangle_on_no_monitor_moves_into_the_nearest_work_area_and_none_outgrows_them) {
    px_headless_config config;
    // The second monitor covers x 1920 to 3200 and y 200 to 920, so the strip above it belongs to
    // no monitor although it lies inside the bounding box of 3200 x 1080.
    config.monitors = {{0, 0, 1920, 1080, 1.0}, {1920, 200, 1280, 720, 1.0}};
    start(config);
    struct case_t {
        const char* text;
        client_area expected;
    };
    // The text lists bottom, left, top, right. In the first case the width is 5400 - 5000 = 400,
    // so the left edge becomes 3200 - 400 = 2800; the top stays at 300 because 300 to 600 already
    // fits.
    const case_t cases[] = {
        // Far right of the second monitor: pulled back to its right edge.
        {"0,0,1,-1,-1,-1,-1,600,5000,300,5400", {2800, 300, 400, 300}},
        // Above the second monitor's top (but beside the first one): onto it, at its top.
        {"0,0,1,-1,-1,-1,-1,100,2000,0,2300", {2000, 200, 300, 100}},
        // Far up and left: the first monitor's corner.
        {"0,0,1,-1,-1,-1,-1,-900,-900,-1000,-800", {0, 0, 100, 100}},
        // Partly on a monitor: left where it is.
        {"0,0,1,-1,-1,-1,-1,1100,1800,900,2100", {1800, 900, 300, 200}},
        // Larger than both monitors together (a damaged session): cut to their bounding box.
        {"0,0,1,-1,-1,-1,-1,60000,-60000,-60000,60000", {0, 0, 3200, 1080}},
        // Only too tall: the height is cut, the width and the left edge stay.
        {"0,0,1,-1,-1,-1,-1,65000,100,50,500", {100, 0, 400, 1080}},
    };
    for (const case_t& c : cases) {
        // A new window for each case keeps an earlier placement from influencing the next one.
        px_window_t* window = open_window(new_log());
        px_restore_window_placement(window, c.text, false, false);
        pump();
        EXPECT_EQ(area_of(window), c.expected) << c.text;
    }
}

TEST_F(window_placement, a_size_for_a_new_window_is_cut_to_the_monitors_bounding_box) {
    struct case_t {
        double system_scale;
        vec2 asked;
        vec2 expected;
    };
    // The limit is the box in pixels divided by the system scale, applied to each side separately:
    // at scale 2 it is 3200 / 2 = 1600 by 1080 / 2 = 540. The 1e308 entry would overflow any
    // integer pixel type if it were converted before being cut.
    const case_t cases[] = {
        // The two monitors together are 3200 x 1080 pixels.
        {1.0, {800, 600}, {800, 600}},
        {1.0, {30000, 1e308}, {3200, 1080}},
        {1.0, {5000, 500}, {3200, 500}},
        {1.0, {3200, 1080}, {3200, 1080}},
        // At twice the scale a side of 1600 DIP fills 3200 pixels: the same box in DIP is halved.
        {2.0, {1600, 2000}, {1600, 540}},
    };
    for (const case_t& c : cases) {
        px_headless_config config;
        config.monitors = {{0, 0, 1920, 1080, 1.0}, {1920, 200, 1280, 720, 1.0}};
        config.system_scale = c.system_scale;
        start(config);
        const vec2 cut = px_size_within_the_screens(c.asked);
        EXPECT_EQ(cut.x, c.expected.x) << c.asked.x << " at " << c.system_scale;
        EXPECT_EQ(cut.y, c.expected.y) << c.asked.y << " at " << c.system_scale;
    }
}

TEST_F(window_placement, moving_keeps_the_caption_below_the_monitor_top_and_sizes_round_up) {
    start_scaled(1.5, 30);
    px_window_t* window = open_window(new_log());
    // A client origin at the monitor's very top would put the caption above it.
    px_set_window_position(window, {100, 0}, true);
    pump();
    // The last argument asks for the caption to stay visible: the client top moves down by the
    // frame top of 30, which is in pixels and not scaled by 1.5. With false, the position is taken
    // as given.
    EXPECT_EQ(area_of(window).y, 30);
    px_set_window_position(window, {100, 0}, false);
    pump();
    EXPECT_EQ(area_of(window).y, 0);
    px_set_window_position(window, {100.2, 200}, true);
    pump();
    // Positions are not rounded up as sizes are: 100.2 * 1.5 = 150.3 becomes 150.
    EXPECT_EQ(area_of(window).x, 150);
    EXPECT_EQ(area_of(window).y, 300);

    px_set_window_size(window, 150.2, 99.5);
    pump();
    // Rounding up keeps the client area from being smaller than asked: 150.2 * 1.5 = 225.3 becomes
    // 226, and 99.5 * 1.5 = 149.25 becomes 150.
    EXPECT_EQ(area_of(window).width, 226);
    EXPECT_EQ(area_of(window).height, 150);

    // Inside a batch both wait for its end.
    px_begin_window_batch();
    px_set_window_position(window, {10, 20}, false);
    px_set_window_size(window, 40, 30);
    pump();
    EXPECT_EQ(area_of(window), (client_area{150, 300, 226, 150}));
    px_end_window_batch();
    pump();
    // Both changes arrive together, scaled by 1.5: position 10, 20 becomes 15, 30 and size 40 x 30
    // becomes 60 x 45.
    EXPECT_EQ(area_of(window), (client_area{15, 30, 60, 45}));
}

TEST_F(window_placement, monitors_client_rectangles_and_titles) {
    px_headless_config config;
    config.dpi_mode = px_dpi_mode_t::per_monitor_v2;
    config.monitors = {{0, 0, 1920, 1080, 1.0}, {1920, 0, 1920, 1080, 1.5}};
    start(config);
    const std::vector<px_monitor_info> monitors = px_get_monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].rect, (rect{0, 0, 1920, 1080}));
    // Each monitor is divided by its own scale: 1920 / 1.5 = 1280, 3840 / 1.5 = 2560 and 1080 /
    // 1.5 = 720. The DIP rectangles therefore overlap between 1280 and 1920, so a DIP position
    // alone does not tell which monitor it is on.
    EXPECT_EQ(monitors[1].rect, (rect{1280, 0, 2560, 720}));
    EXPECT_EQ(monitors[1].scale, 1.5);

    // Without a window the rectangle comes back inverted, so it cannot be mistaken for a real
    // area, not even an empty one at the origin.
    const rect none = px_get_client_screen_rect(nullptr);
    EXPECT_GT(none.x0, none.x1);
    EXPECT_GT(none.y0, none.y1);
    px_window_t* window = window_at({100, 50, 300, 200});
    EXPECT_EQ(px_get_client_screen_rect(window), (rect{100, 50, 400, 250}));
    // The index counts from 1 in monitor order, and it changes once the window has moved to x =
    // 2100 on the second monitor.
    EXPECT_EQ(px_monitor_rendering_params_index(window), 1u);
    px_headless_configure_window(window, 2100, 50, 300, 200);
    pump();
    EXPECT_EQ(px_monitor_rendering_params_index(window), 2u);

    struct title_case {
        const char* title;
        uint32_t flags;
        const char* expected;
    };
    // An empty title drops the separator too. Flag 0x1 does not add the safe mode suffix, and the
    // third argument of the call below never shows up in the result.
    const title_case titles[] = {
        {"repo", px_title_safe_mode, "repo - Corvane (SAFE MODE)"},
        {"", px_title_safe_mode, "Corvane (SAFE MODE)"},
        {"repo", 0, "repo - Corvane"},
        {"", 0x1, "Corvane"},
    };
    for (const title_case& t : titles) {
        px_set_window_title(window, t.title, "ignored", t.flags);
        EXPECT_EQ(px_get_window_title(window), t.expected) << t.title << " " << t.flags;
    }
}

} // namespace
