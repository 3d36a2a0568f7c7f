// Native windows on the headless backend: placement, painting of the dirty area, invalidation with
// and without frame pacing, frame ticks and batches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/support/platform_test_support.h"

namespace {

// Adds nothing to headless_platform; a type of its own gives these tests their suite name.
class native_windows : public headless_platform {};

// In screen pixels, not DIP: a window opened 200 wide at scale 1.5 has width 300 here.
struct screen_rect {
    int x = 0, y = 0, width = 0, height = 0;
};

screen_rect client_rect(px_window_t* window) {
    screen_rect r;
    px_headless_client_rect(window, &r.x, &r.y, &r.width, &r.height);
    return r;
}

TEST_F(native_windows, ordinary_windows_cascade_by_the_frame_step_and_wrap) {
    struct case_t {
        double scale;
        int monitor_height;
        std::vector<int> offsets; // of successive windows from the work area's corner
    };
    // Offsets are multiples of a whole-pixel step: at scale 1.5 that is 47, 94, 141. In the last
    // case the third window ends at 93 + 100 = 193 and fits in 200, while a fourth at 124 would
    // end at 224.
    const case_t cases[] = {
        {1.0, 1080, {31, 62, 93}},
        {1.5, 1080 * 3 / 2, {47, 94, 141}},
        // A 100-DIP window in a 200-pixel work area: the fourth no longer fits and goes back to one step.
        {1.0, 200, {31, 62, 93, 31, 62}},
    };
    for (const case_t& c : cases) {
        px_headless_config config;
        config.system_scale = c.scale;
        // The monitor is far wider than the windows need, so its height alone decides when the
        // cascade wraps.
        config.monitors = {{0, 0, 1920 * 2, c.monitor_height, c.scale}};
        // Each case starts the platform with its own configuration, and the cascade begins again
        // at one step.
        start(config);
        handler_log& log = new_log();
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            px_window_t* window = open_window(log, 200, 100);
            ASSERT_NE(window, nullptr);
            const screen_rect r = client_rect(window);
            EXPECT_EQ(r.x, c.offsets[i]) << c.scale << " window " << i;
            EXPECT_EQ(r.y, c.offsets[i]) << c.scale << " window " << i;
            EXPECT_EQ(r.width, int(200 * c.scale));
            EXPECT_EQ(r.height, int(100 * c.scale));
        }
    }
}

TEST_F(native_windows, a_dialog_is_centred_on_its_parent) {
    handler_log& log = new_log();
    px_window_t* parent = open_window(log, 400, 300);
    px_window_t* dialog = open_window(log, 101, 50, rgba8{0xFF000000}, px_window_dialog, parent);
    ASSERT_NE(dialog, nullptr);
    const screen_rect p = client_rect(parent);
    const screen_rect d = client_rect(dialog);
    // The odd width checks the rounding: 299 / 2 gives 149 whole pixels, not 149.5.
    EXPECT_EQ(d.x, p.x + (400 - 101) / 2);
    EXPECT_EQ(d.y, p.y + (300 - 50) / 2);
    // Without a parent or an active window: the work area's centre.
    px_window_t* alone = open_window(log, 100, 100, rgba8{0xFF000000}, px_window_dialog);
    // The work area is the full 1920 by 1080 here, which puts the dialog at 910, 490.
    const screen_rect a = client_rect(alone);
    EXPECT_EQ(a.x, (1920 - 100) / 2);
    EXPECT_EQ(a.y, (1080 - 100) / 2);
}

TEST_F(native_windows, a_shown_window_is_filled_with_its_background_colour) {
    handler_log& log = new_log();
    // rgba8: bytes R 0x33, G 0x66, B 0x99, A 0xFF.
    px_window_t* window = open_window(log, 20, 10, rgba8{0xFF996633});
    px_show_window(window);
    EXPECT_TRUE(px_headless_mapped(window));
    // Showing maps the window at once, but painting waits until the event loop runs in pump.
    EXPECT_EQ(px_headless_present_count(window), 0);
    pump();
    EXPECT_EQ(px_headless_present_count(window), 1);
    EXPECT_EQ(log.paints, 1);
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = px_headless_pixels(window, &width, &height);
    ASSERT_EQ(width, 20);
    ASSERT_EQ(height, 10);
    // The presented pixels hold red above blue, 0xAARRGGBB, while rgba8 keeps red in its lowest
    // byte. So 0xFF996633 comes out as 0xFF336699.
    for (uint32_t p : pixels)
        ASSERT_EQ(p, 0xFF336699u);
    ASSERT_EQ(log.painted_rects.size(), 1u);
    ASSERT_EQ(log.painted_rects[0].size(), 1u);
    EXPECT_EQ(log.painted_rects[0][0].x1, 20);
}

TEST_F(native_windows, a_translucent_background_is_premultiplied) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log, 4, 4, rgba8{0x80FF8000}); // R 0x00, G 0x80, B 0xFF, A 0x80
    px_show_window(window);
    pump();
    // Each colour is multiplied by alpha 0x80 / 0xFF: green 0x80 becomes 0x40, blue 0xFF becomes
    // 0x80, and red stays 0.
    EXPECT_EQ(px_headless_pixel(window, 0, 0), 0x80004080u);
}

TEST_F(native_windows, only_the_dirty_area_is_painted_and_copied) {
    handler_log& log = new_log();
    recording_handler* handler = nullptr;
    px_window_t* window = open_window(log, 100, 50, rgba8{0xFF0000FF}, 0, nullptr, &handler);
    px_show_window(window);
    pump();
    // The first paint started frame pacing; without it invalidations go straight to the window.
    px_stop_frame_pacing();
    // Drops the first full paint from the log, so that entry 0 below is the paint under test.
    log.painted_rects.clear();
    // The two rectangles do not touch, and the handler must get them separately instead of one box
    // from 10 to 70, which would repaint the gap.
    px_invalidate_rect(window, 10, 5, 20, 15);
    px_invalidate_rect(window, 60, 5, 70, 15);
    pump();
    ASSERT_EQ(log.painted_rects.size(), 1u);
    const std::vector<rect>& dirty = log.painted_rects[0];
    ASSERT_EQ(dirty.size(), 2u);
    EXPECT_EQ(dirty[0].x0, 10);
    EXPECT_EQ(dirty[0].y1, 15);
    EXPECT_EQ(dirty[1].x0, 60);
    // One present from showing the window and one for both invalidations together.
    EXPECT_EQ(px_headless_present_count(window), 2);
}

TEST_F(native_windows, invalidation_waits_for_the_frame_tick_while_pacing_runs) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log, 100, 50);
    px_show_window(window);
    pump();
    // The first paint started frame pacing.
    const int paints = log.paints;
    // While pacing runs these are collected, and the pump below paints nothing; the tick then
    // releases all three as one paint with three rectangles.
    px_invalidate_rect(window, 0, 0, 5, 5);
    px_invalidate_rect(window, 10, 0, 15, 5);
    px_invalidate_rect(window, 20, 0, 25, 5);
    pump();
    EXPECT_EQ(log.paints, paints);
    // The result tells whether pacing was running when the tick came.
    EXPECT_TRUE(px_headless_frame(1.0));
    pump();
    EXPECT_EQ(log.paints, paints + 1);
    ASSERT_EQ(log.painted_rects.back().size(), 3u);
    // The paint restarted pacing; a tick with nothing to do stops it.
    EXPECT_TRUE(px_headless_frame(1.1));
    pump();
    // The tick at 1.1 still found pacing on but had nothing to paint, so it ended it; this one
    // finds it off.
    EXPECT_FALSE(px_headless_frame(1.2));
    // With pacing off an invalidation goes straight to the window.
    px_invalidate_rect(window, 0, 0, 5, 5);
    pump();
    EXPECT_EQ(log.paints, paints + 2);
}

TEST_F(native_windows, without_composition_there_are_no_frames_to_wait_for) {
    px_headless_config config;
    config.composition = false;
    start(config);
    handler_log& log = new_log();
    px_window_t* window = open_window(log, 100, 50);
    px_show_window(window);
    pump();
    // Callers learn from false that no frame will come. The invalidation below is therefore
    // painted by pump without any tick.
    EXPECT_FALSE(px_request_animation_frames(window));
    const int paints = log.paints;
    px_invalidate_rect(window, 0, 0, 5, 5);
    pump();
    EXPECT_EQ(log.paints, paints + 1);
}

TEST_F(native_windows, animating_windows_get_frames_until_they_stop) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log, 100, 50);
    px_show_window(window);
    pump();
    EXPECT_TRUE(px_request_animation_frames(window));
    // Two ticks before one pump still give two on_frame calls; they are not merged.
    EXPECT_TRUE(px_headless_frame(2.0));
    EXPECT_TRUE(px_headless_frame(2.1));
    pump();
    EXPECT_EQ(log.frames, 2);
    px_cancel_animation_frames(window);
    // Cancelling does not end pacing at once: this tick still finds it running, delivers no frame
    // and stops it, so the next one returns false.
    EXPECT_TRUE(px_headless_frame(2.2));
    pump();
    EXPECT_EQ(log.frames, 2);
    EXPECT_FALSE(px_headless_frame(2.3));
}

// The first window's frame destroys the second window.
struct destroying_handler : recording_handler {
    using recording_handler::recording_handler;
    // Not owned. It is set after the window exists and cleared when that window is destroyed.
    px_window_t* victim = nullptr;
    void on_frame(double time) override {
        recording_handler::on_frame(time);
        // The exchange empties victim before px_destroy_window runs, so a later frame cannot
        // destroy the same window twice.
        if (victim)
            px_destroy_window(std::exchange(victim, nullptr));
    }
};

TEST_F(native_windows, closing_a_window_during_a_frame_tick_skips_nothing) {
    handler_log& first_log = new_log();
    handler_log& second_log = new_log();
    handler_log& third_log = new_log();
    auto owned = std::make_unique<destroying_handler>(first_log);
    // The window takes ownership of the handler, so the raw pointer is kept to set victim later.
    // It is valid while the first window lives.
    destroying_handler* destroyer = owned.get();
    px_window_t* first = px_create_window(std::move(owned), nullptr, 50, 50, "first", rgba8{0xFF000000}, 0);
    px_window_t* second = open_window(second_log, 50, 50);
    px_window_t* third = open_window(third_log, 50, 50);
    destroyer->victim = second;
    // Creation order matters: the first must get its frame before the second for the destruction
    // to fall in the middle of the tick.
    for (px_window_t* w : {first, second, third})
        px_request_animation_frames(w);
    px_frame_tick(3.0);
    EXPECT_EQ(second_log.destroyed, 1);
    EXPECT_EQ(first_log.frames, 1);
    // The second is gone before its turn and must not be called. The third gets exactly one frame,
    // so removing a window during the walk neither skips nor repeats its neighbour.
    EXPECT_EQ(second_log.frames, 0);
    EXPECT_EQ(third_log.frames, 1);
}

// Destroying the last window ends the loop, unless it was a modal box: its caller goes on (an
// error box shown at start, before the first window).
TEST_F(native_windows, only_the_last_window_that_is_not_a_modal_box_ends_the_loop_when_destroyed) {
    handler_log& log = new_log();
    px_destroy_window(open_window(log, 100, 50, rgba8{0xFF000000}, px_window_dialog | px_window_modal));
    // pump returns false once the loop has ended. The box was the sole window, so true here shows
    // that its modal flag made the difference.
    EXPECT_TRUE(pump()) << "the loop ended with the box";
    px_destroy_window(open_window(log, 100, 50));
    EXPECT_FALSE(pump());
}

TEST_F(native_windows, a_batch_applies_placements_then_states_then_activates_the_last) {
    handler_log& log = new_log();
    px_window_t* a = open_window(log, 100, 50);
    px_window_t* b = open_window(log, 100, 50);
    px_begin_window_batch();
    // Each window has its own entry, and the has_ flags choose what is applied: a is moved and
    // keeps its size, b is resized and keeps its place.
    px_window_batch_entry_t* entry = px_window_batch_entry(a);
    entry->has_position = true;
    entry->x = 300;
    entry->y = 200;
    entry = px_window_batch_entry(b);
    entry->has_size = true;
    entry->width = 120;
    entry->height = 80;
    px_show_window(a);
    px_show_window(b);
    EXPECT_FALSE(px_headless_mapped(a)); // nothing happens before the batch ends
    px_end_window_batch();
    // Entries exist between begin and end; afterwards the call returns null, so an entry pointer
    // must not be kept past the end of the batch.
    EXPECT_EQ(px_window_batch_entry(a), nullptr);
    pump();
    EXPECT_TRUE(px_headless_mapped(a));
    EXPECT_TRUE(px_headless_mapped(b));
    EXPECT_EQ(client_rect(a).x, 300);
    EXPECT_EQ(client_rect(b).width, 120);
    // Both windows were shown in the batch, and b takes the focus because it was shown last.
    EXPECT_TRUE(px_window_has_focus(b));
}

// Activating a window that a modal box disables gives the keyboard to the box: the window would
// ignore every key, and the box could not be answered from the keyboard.
TEST_F(native_windows, activating_the_owner_of_a_modal_box_activates_the_box) {
    handler_log& log = new_log();
    px_window_t* owner = open_window(log, 200, 100);
    px_show_window(owner);
    px_window_t* box =
        open_window(log, 100, 50, rgba8{0xFF336699}, px_window_dialog | px_window_modal, owner);
    px_show_window(box);
    px_activate_window(box);
    pump();
    ASSERT_TRUE(px_window_has_focus(box));
    // The request names the owner, but while the box is open the focus must stay with the box.
    px_activate_window(owner);
    pump();
    EXPECT_TRUE(px_window_has_focus(box));
    EXPECT_FALSE(px_window_has_focus(owner));
    // Destroying the box enables its owner again, so the same call now reaches the owner.
    px_destroy_window(box);
    px_activate_window(owner);
    pump();
    EXPECT_TRUE(px_window_has_focus(owner)) << "without the box the owner is activated itself";
}

TEST_F(native_windows, a_window_takes_the_scale_of_the_monitor_under_the_pointer) {
    px_headless_config config;
    config.dpi_mode = px_dpi_mode_t::per_monitor_v2;
    config.monitors = {{0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 2.0}};
    start(config);
    // The pointer has to be placed before the window is created, since its monitor decides the
    // scale. At x 2000 it is on the second monitor, which starts at 1920.
    px_headless_set_pointer({2000, 100});
    handler_log& log = new_log();
    px_window_t* window = open_window(log, 100, 50);
    EXPECT_EQ(px_window_scale(window), 2.0);
    EXPECT_EQ(client_rect(window).width, 200);
    EXPECT_EQ(px_get_client_size(window).x, 100);
    // Positions are in DIP too: the monitor's left edge is 1920 / 2 = 960, and one cascade step of
    // 31 makes 991, which is pixel 1982.
    EXPECT_EQ(px_client_to_screen(window).x, 1920 / 2 + 31);
}

TEST_F(native_windows, moving_onto_a_monitor_of_another_scale_keeps_the_size_in_dip) {
    struct case_t {
        px_dpi_mode_t dpi_mode;
        double scale_after;
        int width_after; // pixels
    };
    // Per monitor, the window takes scale 2 and grows from 200 to 400 pixels, which is still 200
    // DIP. With one system scale it keeps 1.0 and its 200 pixels, and no event is sent.
    const case_t cases[] = {{px_dpi_mode_t::per_monitor_v2, 2.0, 400}, {px_dpi_mode_t::system, 1.0, 200}};
    for (const case_t& c : cases) {
        px_headless_config config;
        config.dpi_mode = c.dpi_mode;
        config.monitors = {{0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 2.0}};
        start(config);
        handler_log& log = new_log();
        px_window_t* window = open_window(log, 200, 100);
        px_show_window(window);
        pump();
        // These are pixels: x 2100 puts the whole window on the second monitor.
        px_headless_configure_window(window, 2100, 100, 200, 100);
        pump();
        EXPECT_EQ(log.of_kind(px_event_scale_changed).size(),
                  c.dpi_mode == px_dpi_mode_t::per_monitor_v2 ? 1u : 0u)
            << px_dpi_mode_text(c.dpi_mode);
        EXPECT_EQ(px_window_scale(window), c.scale_after);
        EXPECT_EQ(client_rect(window).width, c.width_after);
        EXPECT_EQ(px_get_client_size(window).x, 200);
    }
}

TEST_F(native_windows, start_up_logs_the_dpi_mode_and_scale) {
    struct case_t {
        px_dpi_mode_t mode;
        double scale;
        std::vector<std::string> lines;
    };
    // A scale that differs from 1 by a rounding error is taken as exactly 1, in the log and in
    // px_system_scale. Per-monitor mode logs no scale, because there is no single one for all
    // windows.
    const case_t cases[] = {
        {px_dpi_mode_t::system, 1.5, {"DPI mode: system", "DPI scale: 1.5"}},
        {px_dpi_mode_t::system, 1.0 + 1e-12, {"DPI mode: system", "DPI scale: 1"}},
        {px_dpi_mode_t::per_monitor_v2, 1.0, {"DPI mode: per-monitor v2"}},
    };
    for (const case_t& c : cases) {
        px_headless_config config;
        config.dpi_mode = c.mode;
        config.system_scale = c.scale;
        // Must exist before start, which writes the lines. The complete list is compared, so an
        // additional line at start-up would fail the test.
        log_capture capture;
        start(config);
        EXPECT_EQ(capture.lines(), c.lines) << px_dpi_mode_text(c.mode);
        if (c.mode == px_dpi_mode_t::system) {
            EXPECT_EQ(px_system_scale(), c.scale < 1.1 ? 1.0 : c.scale);
        }
    }
}

TEST_F(native_windows, a_handler_with_no_window_to_serve_is_destroyed_at_once) {
    handler_log& orphan = new_log();
    // The call takes ownership of the handler even when it has no window to give it to, so the
    // handler is destroyed inside the call.
    px_set_event_handler(nullptr, std::make_unique<recording_handler>(orphan));
    EXPECT_EQ(orphan.lines, std::vector<std::string>{"deleted"});

    // With the platform down no window can be made; the handler goes with the refusal.
    px_shutdown();
    handler_log& refused = new_log();
    // A refused creation returns null and still consumes the handler. "deleted" as the sole line
    // shows that no window event reached it first.
    EXPECT_EQ(px_create_window(std::make_unique<recording_handler>(refused), nullptr, 50, 50, "refused",
                               rgba8{0xFF000000}, 0),
              nullptr);
    EXPECT_EQ(refused.lines, std::vector<std::string>{"deleted"});
}

} // namespace
