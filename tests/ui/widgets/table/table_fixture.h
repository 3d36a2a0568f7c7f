// A table of a fake source inside a scroll area on a fake window, with the animation clock under the
// test's control and the control settings put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/concurrency/clock.h"
#include "core/concurrency/work_queue.h"
#include "platform/px_platform.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_table_source.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"

// Records what the table tells its owner.
class recording_table_handler : public table_control_handler {
public:
    int selection_notices = 0;
    std::vector<std::pair<int32_t, int32_t>> visible_rows;
    std::vector<int32_t> hovered;
    void selection_changed() override { ++selection_notices; }
    void visible_rows_changed(int32_t first, int32_t last_slot) override {
        visible_rows.emplace_back(first, last_slot);
    }
    void row_hovered(int32_t index) override { hovered.push_back(index); }
};

// The text of a row's label cell; empty without a row or cell.
inline std::string shown_text(const table_row* row) {
    auto* label = row && row->cell() ? static_cast<label_control*>(row->cell()) : nullptr;
    return label ? label->text() : std::string();
}

class table_fixture : public testing::Test {
protected:
    static constexpr int frame_ms = 8;

    void SetUp() override {
        saved_settings_ = ui_control_settings;
        set_animation_clock(&clock);
    }
    void TearDown() override {
        window.set_root_control(nullptr);
        run_posted();
        set_animation_clock(nullptr);
        ui_control_settings = saved_settings_;
    }

    // A table of rows 20 px high (18 px cells and the default padding) in an area of the size as the
    // window's root, laid out. prepare may set up the source before the table exists.
    template <class F>
    void open(int32_t rows, vec2 area_size, F&& prepare) {
        source = new fake_table_source(rows);
        source->cell_size = {100, 18};
        prepare(*source);
        table = new table_control(source, "table_control", "table_row");
        table->set_handler(&handler);
        area = new scroll_area_control(table.get(), table.get());
        area->show_bars = false;
        window.set_root_control(area.get());
        area->set_bounds({0, 0, area_size.x, area_size.y});
        area->update_layout();
    }

    void open(int32_t rows, vec2 area_size = {200, 100}) {
        open(rows, area_size, [](fake_table_source&) {});
    }

    void layout() { area->update_layout(); }
    void scroll_to(double y) {
        area->apply_offset({0, y}, true);
        layout();
    }

    // Runs what removal animations posted to the main queue.
    void run_posted() {
        for (;;) {
            std::vector<queue_entry> due;
            int64_t next = 0;
            px_main_queue.take_due(due, next);
            if (due.empty())
                return;
            for (queue_entry& e : due)
                e.item->run();
        }
    }

    // One frame of the window's animation timer over every animated control.
    void frame() {
        clock.advance(frame_ms);
        std::vector<control*> animated = window.animated;
        for (control* c : animated)
            if (!c->advance_animations(animation_time()))
                window.remove_animation(c);
        run_posted();
        layout();
    }
    void run_for(int ms) {
        for (int t = 0; t < ms; t += frame_ms)
            frame();
    }
    // Frames until nothing animates (at most max_ms).
    void settle(int max_ms = 2000) {
        for (int t = 0; t < max_ms && !window.animated.empty(); t += frame_ms)
            frame();
    }

    // The children of the table that are rows, in child order.
    std::vector<table_row*> row_children() const {
        std::vector<table_row*> rows;
        for (control* c = table->first_child(); c; c = c->next_sibling())
            rows.push_back(static_cast<table_row*>(c));
        return rows;
    }

    manual_tick_clock clock{100000};
    fake_window window;
    recording_table_handler handler;
    SP<fake_table_source> source;
    SP<table_control> table;
    SP<scroll_area_control> area;

private:
    control_settings saved_settings_;
};
