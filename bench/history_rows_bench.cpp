// The history rows of the browse page on the synthetic 100,000-commit history of history_bench
// (made once under the build folder, or named by CORVANE_BENCH_HISTORY_REPO), in process: from
// the loader's request to the first 50 rows with lane records, to the whole history laid out
// (against git log --graph --oneline --all to /dev/null in the same run), and hiding one branch
// with the selection kept.
#include "core/concurrency/clock.h"
#include "corvane/browse/model/browse_page.h"
#include "ostrel/layout/discovery.h"
#include "support/loaded_history_page.h"
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "support/timed_command.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

void loaded(benchmark::State& state, const std::string& repository, bool first_rows) {
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    for (auto _ : state) {
        loaded_page loaded(repository);
        if (!loaded.ok) {
            state.SkipWithError("the load failed");
            break;
        }
        state.SetIterationTime(first_rows ? loaded.first_rows : loaded.complete);
        state.counters["rows"] = static_cast<double>(loaded.page.history.rows.size());
        state.counters["batches"] = loaded.batches;
        state.counters["delivered"] = loaded.delivered;
        state.counters["page_ms"] = loaded.in_page * 1000;
    }
}

// Hides a branch that is not checked out while a row deep in the history is selected.
void hide_branch(benchmark::State& state, const std::string& repository) {
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    loaded_page loaded(repository);
    browse_page& page = loaded.page;
    const std::string checked_out = ostrel::parse_ref(substring(page.head_ref.target)).name.to_string();
    std::string hidden;
    for (const page_ref& branch : page.local_branches)
        if (branch.name != checked_out)
            hidden = branch.name;
    if (!loaded.ok || hidden.empty()) {
        state.SkipWithError("no branch to hide");
        return;
    }
    bool flip = true;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t row = static_cast<int32_t>(page.history.rows.size() / 2);
        select_row(page, row);
        const commit_summary* selected = page.history.rows[static_cast<size_t>(row)];
        state.ResumeTiming();
        loaded.update(browse_messages::set_ref_hidden{{ostrel::ref_kind::local_branch, hidden}, flip});
        state.PauseTiming();
        if (page.history.index_of(selected) >= 0 && !commit_row_selected(page))
            state.SkipWithError("the selection was lost");
        flip = !flip;
        state.ResumeTiming();
    }
    state.SetLabel("hid " + hidden);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string repository = synthetic_repository(CORVANE_SOURCE_DIR);
    benchmark::RegisterBenchmark("first_50_rows/synthetic_100k", loaded, repository, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark("whole_history_laid_out/synthetic_100k", loaded, repository, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark(
        "git_log_graph_oneline_all/synthetic_100k",
        [](benchmark::State& state, const std::string& path) {
            if (path.empty())
                state.SkipWithError("no repository");
            else
                time_command(state, "git -C " + shell_quote(path) + " log --graph --oneline --all");
        },
        repository)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark("hide_branch_keep_selection/synthetic_100k", hide_branch, repository)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 4));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
