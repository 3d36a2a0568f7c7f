// A table of 1,000,000 label rows (made on demand, nothing stored per row) in a scroll area filling a
// 1920 x 1080 headless window painted by the raster renderer. Frames, passes and paint included:
// (a) smooth scrolling by 3 rows a frame, (b) page jumps, (c) a batch inserting 10 rows above the
// viewport. The bytes the table and its rows allocate at 10,000 and 1,000,000 rows are reported as
// counters, and must not grow with the row count.
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "render/raster/skia_render_context.h"
#include "support/counting_allocator.h"
#include "support/headless_raster.h"
#include "support/smoke.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_table_source.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

using bench_allocations::counted_bytes;
using bench_allocations::counting;

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int32_t million = 1000000;

// The fonts of the render tests: DejaVu only.
void use_dejavu() {
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
}

SP<fake_table_source> make_source(int32_t rows) {
    SP<fake_table_source> source(new fake_table_source(rows));
    source->cell_size = {400, 18};
    return source;
}

struct table_window {
    std::unique_ptr<default_window_factory> factory;
    SP<fake_table_source> source = make_source(million);
    SP<table_control> table{new table_control(source, "table_control", "table_row")};
    SP<scroll_area_control> area{new scroll_area_control(table.get(), table.get())};
    window* w = nullptr;

    table_window() {
        use_dejavu();
        start_headless_raster_platform();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
        area->smooth_scrolling = false;
        w = factory->create_window(nullptr, width, height, "bench", 0, area.get());
        w->show();
        px_pump_message_loop(0);
    }
    ~table_window() { px_shutdown(); }

    void scroll_to(double y) {
        area->apply_offset({0, y}, true);
        px_pump_message_loop(0);
    }
    double y() { return area->scroll_offset(true).y; }

    // Pixels of the first rows that differ from the top-left corner: the labels' text was drawn.
    double ink() {
        int pw = 0;
        int ph = 0;
        const std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &pw, &ph);
        int count = 0;
        for (int yy = 0; yy < 60 && yy < ph; ++yy)
            for (int xx = 0; xx < 400 && xx < pw; ++xx)
                count += pixels[size_t(yy) * size_t(pw) + size_t(xx)] != pixels[0];
        return count;
    }
};

void smooth_scroll(benchmark::State& state) {
    table_window t;
    if (!t.w) {
        state.SkipWithError("no headless window");
        return;
    }
    const double step = 3 * t.table->row_height();
    double y = 0;
    for (auto _ : state) {
        y += step;
        t.scroll_to(y);
    }
    state.counters["rows"] = t.table->slot_count();
    state.counters["ink"] = t.ink();
    state.counters["presents"] = px_headless_present_count(t.w->native_window());
}
BENCHMARK(smooth_scroll)->Iterations(smoke_or(1, 1000))->Unit(benchmark::kMillisecond);

void page_jumps(benchmark::State& state) {
    table_window t;
    if (!t.w) {
        state.SkipWithError("no headless window");
        return;
    }
    double y = 0;
    const double page = t.table->viewport().y1 - t.table->viewport().y0;
    for (auto _ : state) {
        y += page;
        t.scroll_to(y);
    }
    state.counters["presents"] = px_headless_present_count(t.w->native_window());
}
BENCHMARK(page_jumps)->Iterations(smoke_or(1, 500))->Unit(benchmark::kMillisecond);

void insert_above(benchmark::State& state) {
    table_window t;
    if (!t.w) {
        state.SkipWithError("no headless window");
        return;
    }
    t.scroll_to(500000 * t.table->row_height());
    for (auto _ : state) {
        const int32_t at = t.table->first_visible_row() - 20;
        t.source->insert_rows(at, 10, false);
        px_pump_message_loop(0);
    }
    state.counters["first_row"] = t.table->first_visible_row();
}
BENCHMARK(insert_above)->Iterations(smoke_or(1, 500))->Unit(benchmark::kMillisecond);

// The table and its rows built and laid out in a 1920 x 1080 area (no window, nothing painted).
void table_allocation(benchmark::State& state) {
    use_dejavu();
    const int32_t rows = int32_t(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        SP<fake_table_source> source = make_source(rows);
        counted_bytes = 0;
        counting = true;
        {
            SP<table_control> table(new table_control(source, "table_control", "table_row"));
            SP<scroll_area_control> area(new scroll_area_control(table.get(), table.get()));
            area->set_bounds({0, 0, width, height});
            area->update_layout();
            area->apply_offset({0, rows / 2 * table->row_height()}, true);
            area->update_layout();
            bytes = counted_bytes;
            counting = false;
        }
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(table_allocation)
    ->Arg(10000)
    ->Arg(smoke_or(10000, million))
    ->Iterations(smoke_or(1, 5))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
