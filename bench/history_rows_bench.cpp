// The history rows of the browse page on the synthetic 100,000-commit history of history_bench
// (made once under the build folder, or named by CORVANE_BENCH_HISTORY_REPO), in process: from
// the loader's request to the first 50 rows with lane records, to the whole history laid out
// (against git log --graph --oneline --all to /dev/null in the same run), and hiding one branch
// with the selection kept.
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "core/system/clock.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/page/browse_page.h"
#include "corvane/client/loop/repo_client_context.h"
#include "corvane/operations/graph/graph_request.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/layout/discovery.h"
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

double seconds_since(int64_t started) {
    return static_cast<double>(performance_counter() - started) / performance_frequency;
}

// A page over the repository with its snapshot applied and its whole graph delivered as the
// loader streams it, with the times of the first 50 rows and of the last batch.
struct loaded_page {
    browse_page page;
    repo_client_context context;
    browse_page_changes changes;
    double first_rows = 0;
    double complete = 0;
    double batches = 0;
    double delivered = 0; // commits in all batches
    double in_page = 0;   // seconds spent in the page's update
    bool ok = false;

    void update(browse_page_message&& message) {
        std::vector<app_effect> effects;
        std::vector<browse_page_message> posted;
        page.update(
            context, &changes, &effects, [&](browse_page_message&& m) { posted.push_back(std::move(m)); },
            std::move(message));
        for (browse_page_message& next : posted)
            update(std::move(next));
        changes.clear();
    }

    explicit loaded_page(const std::string& repository) {
        // A bare repository inside a work tree is itself, not the work tree around it.
        optional<ostrel::repository_location> location;
        if (ostrel::is_git_dir(repository)) {
            location = ostrel::repository_location{};
            location->git_dir = std::filesystem::canonical(repository).string();
        } else {
            location = ostrel::open_repository(ostrel::find_repository(repository, false));
        }
        if (!location)
            return;
        git_process_settings settings;
        work_queue delivery;
        manual_queue_runner runner(delivery);
        auto created = create_repository_source(*location, &settings, &delivery);
        if (!created.ok())
            return;
        std::unique_ptr<ostrel_repository_source> source = created.release_value();
        int64_t started = 0;
        bool idle = false;
        SP<load_commit_graph_repository_operation> loading = source->load_commit_graph(
            page.graph.get(),
            [&](bool first_chunk, bool done, std::vector<commit_summary*>&& commits) {
                ++batches;
                delivered += static_cast<double>(commits.size());
                const int64_t entered = performance_counter();
                update(browse_messages::commit_graph_loaded{first_chunk, true, std::move(commits)});
                in_page += seconds_since(entered);
                if (first_rows == 0 && page.history.rows.size() >= 50)
                    first_rows = seconds_since(started);
                if (done)
                    complete = seconds_since(started);
            },
            [&] { idle = true; });
        bool scanned = false;
        ostrel::repository_snapshot snapshot;
        source->rescan(3, [&](const operation_result&, ostrel::repository_snapshot&& taken) {
            snapshot = std::move(taken);
            scanned = true;
        });
        pump_until_set(runner, scanned);
        commit_graph_request request = commit_graph_request_of(snapshot);
        update(browse_messages::repository_snapshot{std::move(snapshot), 0});
        started = performance_counter();
        loading->set_request(std::move(request));
        pump_until_set(runner, idle);
        loading->cancel();
        source.reset();
        runner.run_until_idle();
        ok = complete > 0 && !page.history.rows.empty();
    }
};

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
        page.select_row(row);
        const commit_summary* selected = page.history.rows[static_cast<size_t>(row)];
        state.ResumeTiming();
        loaded.update(browse_messages::set_ref_hidden{{ostrel::ref_kind::local_branch, hidden}, flip});
        state.PauseTiming();
        if (page.history.index_of(selected) >= 0 && !page.commit_row_selected())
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
        ->Iterations(3);
    benchmark::RegisterBenchmark("whole_history_laid_out/synthetic_100k", loaded, repository, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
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
        ->Iterations(3);
    benchmark::RegisterBenchmark("hide_branch_keep_selection/synthetic_100k", hide_branch, repository)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(4);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
