// A page of about 2,000 builders (a column of 285 rows, each a row of a button, two labels, a check
// box, a progress bar and a bordered label, plus the containers) reconciled with the controls it
// made: (a) unchanged, (b) with one label changed. The builders are made afresh for every render, as
// a tab does after each message batch; heap allocations per render are reported as a counter.
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/controls/containers/linear_container_control.h"

#include "support/counting_allocator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using bench_allocations::allocations;
using bench_allocations::counting;

namespace {

constexpr int row_count = 285;

// The texts of one render: changed_row gets a different status text.
std::unique_ptr<control_builder> page(const std::vector<std::string>& names, int changed_row) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    for (int i = 0; i < row_count; ++i) {
        auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
        row->add(std::make_unique<button_builder>(names[size_t(i)], [] {}));
        row->add_expanding(std::make_unique<label_builder>(names[size_t(i)]));
        row->add(std::make_unique<label_builder>(i == changed_row ? std::string("changed")
                                                                  : std::string("clean")));
        row->add(std::make_unique<checkbox_builder>(i % 2 == 0, nullptr));
        row->add(std::make_unique<progress_bar_builder>(0.5f));
        row->add_centred(std::make_unique<label_with_border_builder>("main"));
        column->add(std::move(row));
    }
    return std::make_unique<scroll_area_builder>(std::move(column));
}

void render(benchmark::State& state, bool change_one) {
    std::vector<std::string> names;
    for (int i = 0; i < row_count; ++i)
        names.push_back("feature/branch-number-" + std::to_string(i));
    const SP<control> root = page(names, -1)->create();
    size_t renders = 0;
    size_t total = 0;
    int changed = -1;
    for (auto _ : state) {
        if (change_one)
            changed = changed == 7 ? -1 : 7; // one label differs from the last render
        allocations = 0;
        counting = true;
        auto b = page(names, changed);
        b->update(*root);
        b.reset();
        counting = false;
        total += allocations;
        ++renders;
    }
    state.counters["allocations"] = double(total) / double(renders ? renders : 1);
}

void unchanged(benchmark::State& state) {
    render(state, false);
}
void one_label_changed(benchmark::State& state) {
    render(state, true);
}

BENCHMARK(unchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(one_label_changed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
