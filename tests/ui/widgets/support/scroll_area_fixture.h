// Scroll areas on a fake window with the animation clock under the test's control: a fake content
// of a given size in an area of a given size, the area's animations advanced in 8 ms frames, and the
// scroll settings put back after each test.
#pragma once

#include <gtest/gtest.h>

#include "core/concurrency/clock.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"

class scroll_area_fixture : public testing::Test {
protected:
    static constexpr int frame_ms = 8;

    void SetUp() override {
        saved_settings_ = ui_control_settings;
        set_animation_clock(&clock);
    }
    void TearDown() override {
        window.set_root_control(nullptr);
        set_animation_clock(nullptr);
        ui_control_settings = saved_settings_;
    }

    // An area of the size at (0, 0) as the window's root, laid out.
    void open(vec2 content_size, vec2 area_size = {100, 100}) {
        content = new fake_scroll_target(content_size);
        area = new scroll_area_control(content.get(), content.get());
        window.set_root_control(area.get());
        area->set_bounds({0, 0, area_size.x, area_size.y});
        area->update_layout();
    }

    vec2 offset() const { return area->scroll_offset(true); }

    // One frame of the window's animation timer.
    bool frame() {
        clock.advance(frame_ms);
        return area->advance_animations(animation_time());
    }
    // Frames until the area's animations end (at most max_ms); answers the milliseconds it took, or
    // -1 when they were still running.
    int settle(int max_ms = 2000) {
        for (int ms = frame_ms; ms <= max_ms; ms += frame_ms) {
            if (!frame())
                return ms;
        }
        return -1;
    }
    // Frames for the time, whether or not anything runs.
    void run_for(int ms) {
        for (int t = 0; t < ms; t += frame_ms)
            frame();
    }

    manual_tick_clock clock{100000};
    fake_window window;
    SP<fake_scroll_target> content;
    SP<scroll_area_control> area;

private:
    control_settings saved_settings_;
};
