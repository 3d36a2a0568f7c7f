// The history table on history_bench's synthetic 100,000-commit history (made once under the build
// folder, or named by CORVANE_BENCH_HISTORY_REPO), loaded by the real loader and laid out in lanes,
// in a 1920 x 1080 headless raster window. Each frame renders the table's builder again and
// updates the control with it (as the tab's pass does), scrolls, then lays out and paints: 3 rows a
// frame over 1,000 frames, then jumps of a whole page. Goal: under 4 ms a frame. The heap's growth
// over the frames is reported beside the row count, to show it does not follow the rows.
#include "corvane/page_render/history/history_table.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "support/headless_raster.h"
#include "support/loaded_history_page.h"
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

template <class T>
T* find_in(control* root) {
    T* found = nullptr;
    for_each_post_order(root, [&](control* c) {
        if (!found)
            found = dynamic_cast<T*>(c);
    });
    return found;
}

double heap_bytes() {
    return double(mallinfo2().uordblks);
}

// rows_per_frame 0 jumps a whole page a frame.
void scroll_the_table(benchmark::State& state, const std::string& repository, int rows_per_frame) {
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    loaded_page loaded(repository);
    if (!loaded.ok) {
        state.SkipWithError("the load failed");
        return;
    }
    const browse_page& page = loaded.page;
    const browse_page_post post = [](browse_page_message&&) {};

    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        default_window_factory factory(nullptr, nullptr, nullptr);
        loaded.context.timers = nullptr;
        SP<control> root = render_history_table(page, loaded.context, loaded.changes, post)->create();
        window* w = factory.create_window(nullptr, width, height, "bench", 0, root.get());
        w->show();
        px_pump_message_loop(0);
        auto* area = find_in<scroll_area_control>(root.get());
        auto* table = find_in<table_control>(root.get());
        if (!area || !table || table->row_height() <= 0) {
            state.SkipWithError("no table");
            w->close();
            px_pump_message_loop(0);
            px_shutdown();
            return;
        }
        const double rows = double(page.history.rows.size()) + 1;
        const double page_rows = std::max(1.0, double(height) / table->row_height() - 1);
        const double step = rows_per_frame > 0 ? rows_per_frame : page_rows;
        double first = 0;
        int64_t frames = 0;
        px_window_t* native = w->native_window();
        const int presents_before = px_headless_present_count(native);
        double last_row_shown = 0;
        const double heap_before = heap_bytes();
        for (auto _ : state) {
            std::unique_ptr<control_builder> built =
                render_history_table(page, loaded.context, loaded.changes, post);
            built->update(*root);
            first += step;
            if (first + page_rows >= rows)
                first = 0;
            area->scroll_to({0, first * table->row_height()}, false, true);
            px_pump_message_loop(0);
            last_row_shown = std::max(last_row_shown, area->scroll_offset(true).y / table->row_height());
            ++frames;
        }
        state.counters["frames"] = double(frames);
        state.counters["rows"] = rows;
        state.counters["heap_growth_bytes"] = heap_bytes() - heap_before;
        // Every frame must have been presented, and the view must have moved, or the time says
        // nothing.
        state.counters["presents"] = double(px_headless_present_count(native) - presents_before);
        state.counters["deepest_row"] = last_row_shown;
        w->close();
        px_pump_message_loop(0);
    }
    px_shutdown();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string repository = synthetic_repository(CORVANE_SOURCE_DIR);
    benchmark::RegisterBenchmark("history_table_frame/3_rows_per_frame", scroll_the_table, repository, 3)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 1000));
    benchmark::RegisterBenchmark("history_table_frame/page_jumps", scroll_the_table, repository, 0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 300));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
