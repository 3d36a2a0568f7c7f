// Builders of long collections: a list_builder of 10,000 label rows (create, an unchanged update,
// one scroll step) and a table_builder of 1,000,000 label rows in a 1920 x 1080 scroll area (an
// unchanged update). The list makes a control for every row, so its bytes per row are reported.
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/lists/list_builder.h"
#include "ui/builders/lists/table_builder.h"
#include "ui/widgets/list/list_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include "support/counting_allocator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

using bench_allocations::counted_bytes;
using bench_allocations::counting;

namespace {

constexpr uint64_t list_rows = 10000;

list_builder make_list_builder() {
    return list_builder(list_rows, [](uint64_t row) -> std::unique_ptr<control_builder> {
        return std::make_unique<label_builder>("row " + std::to_string(row));
    });
}

void list_create(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        list_builder b = make_list_builder();
        // Counting is on only around create, so the builder's own allocations are left out of the
        // bytes, although the time includes making the builder and releasing the list.
        counted_bytes = 0;
        counting = true;
        SP<control> list = b.create();
        counting = false;
        bytes = counted_bytes;
        benchmark::DoNotOptimize(list.get());
    }
    state.counters["bytes_per_row"] = double(bytes) / double(list_rows);
}
BENCHMARK(list_create)->Unit(benchmark::kMillisecond);

void list_unchanged_update(benchmark::State& state) {
    list_builder first = make_list_builder();
    SP<control> list = first.create();
    for (auto _ : state) {
        // The builder is made inside the loop, so the time covers describing the same rows again
        // as well as comparing them with the existing list.
        list_builder again = make_list_builder();
        again.update(*list);
    }
}
BENCHMARK(list_unchanged_update)->Unit(benchmark::kMillisecond);

void list_scroll_step(benchmark::State& state) {
    list_builder first = make_list_builder();
    SP<control> made = first.create();
    auto& list = static_cast<list_control&>(*made);
    // The huge height offered lets the list report its full height instead of one cut to a view.
    // The bounds then take that height, so every row has its place before scrolling starts.
    const double height = list.measure({800, 1e9}).preferred.y;
    list.set_bounds({0, 0, 800, height});
    list.update_layout();
    // This is the average height of a row. With a list 200,000 high, a step is 20; the view moves
    // down to a top of 198,920, and the next step would pass the end, so it starts again at 0.
    const double step = height / double(list_rows);
    double top = 0;
    for (auto _ : state) {
        top += step;
        if (top + 1080 > height)
            top = 0;
        list.set_visible_rect({0, top, 800, top + 1080}, {0, top, 800, top + 1080});
    }
}
BENCHMARK(list_scroll_step)->Unit(benchmark::kMillisecond);

void table_unchanged_update(benchmark::State& state) {
    constexpr uint64_t rows = 1000000;
    auto row = [](uint64_t r, bool) -> std::unique_ptr<control_builder> {
        return std::make_unique<label_builder>("row " + std::to_string(r));
    };
    table_builder first(rows, row);
    SP<control> table = first.create();
    auto& t = static_cast<table_control&>(*table);
    SP<scroll_area_control> area(new scroll_area_control(&t, &t));
    // The area gets its size and a layout before the loop, so the updates meet a table that is
    // already laid out in its view.
    area->set_bounds({0, 0, 1920, 1080});
    area->update_layout();
    for (auto _ : state) {
        table_builder again(rows, row);
        again.update(*table);
    }
    // This reports the table's slots, to be compared with the million rows it stands for.
    state.counters["rows_in_view"] = double(t.slot_count());
}
BENCHMARK(table_unchanged_update)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
