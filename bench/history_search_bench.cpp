// The history search over a loaded 100,000-commit synthetic history (bench/make_synthetic_repo.sh,
// or the repository named by CORVANE_BENCH_HISTORY_REPO): a word, an author, a path and a
// contents search, each to its first chunk and to its end, beside the git log command that finds
// the same commits (a new process, output to /dev/null, warm caches); and how long a search
// takes to stop once cancelled, measured as the wait of the next search's start for it.
#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/filter_commit_graph_operation.h"
#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/repository/repository_snapshot.h"
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "support/timed_command.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

double seconds_since(int64_t started) {
    return static_cast<double>(performance_counter() - started) / performance_frequency;
}

// One repository source with its graph loaded to the end, kept for every search.
class loaded_history {
public:
    explicit loaded_history(const std::string& repository) : runner_(delivery_) {
        optional<ostrel::repository_location> location;
        if (ostrel::is_git_dir(repository)) {
            location = ostrel::repository_location{};
            location->git_dir = std::filesystem::canonical(repository).string();
        } else {
            location = ostrel::open_repository(ostrel::find_repository(repository, false));
        }
        if (!location)
            return;
        auto created = create_repository_source(*location, &settings_, &delivery_);
        if (!created.ok())
            return;
        source_ = created.release_value();
        bool idle = false;
        loader_ = source_->load_commit_graph(
            &graph_, [](bool, bool, std::vector<commit_summary*>&&) {}, [&] { idle = true; });
        bool scanned = false;
        source_->rescan(1, [&](const operation_result&, ostrel::repository_snapshot&& taken) {
            snapshot_ = std::move(taken);
            scanned = true;
        });
        pump_until_set(runner_, scanned);
        loader_->set_request(commit_graph_request_of(snapshot_));
        pump_until_set(runner_, idle);
        ok_ = true;
    }
    ~loaded_history() {
        if (search_)
            search_->cancel();
        if (loader_)
            loader_->cancel();
        source_.reset();
        runner_.run_until_idle();
    }

    bool ok() const { return ok_; }

    struct search_times {
        double first_chunk = 0;
        double complete = 0;
        size_t matches = 0;
    };

    // Runs one search to its end.
    search_times search(const std::string& query) {
        search_times times;
        bool complete = false;
        const int64_t started = performance_counter();
        start(query, [&](std::string, bool, bool done, std::vector<commit_summary*>&& commits,
                         std::vector<filter_commit_data>&&) {
            if (times.first_chunk == 0)
                times.first_chunk = seconds_since(started);
            times.matches += commits.size();
            if (done) {
                times.complete = seconds_since(started);
                complete = true;
            }
        });
        pump_until_set(runner_, complete);
        return times;
    }

    // Starts a search, lets it run for a moment, cancels it, and times the next start's wait.
    double cancel_latency(const std::string& query) {
        const auto ignore = [](std::string, bool, bool, std::vector<commit_summary*>&&,
                               std::vector<filter_commit_data>&&) {};
        start(query, ignore);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int64_t started = performance_counter();
        search_->cancel();
        start("never-matches-anything", ignore);
        const double waited = seconds_since(started);
        search_->cancel();
        return waited;
    }

private:
    void start(const std::string& query, filter_commit_graph_callback callback) {
        if (search_)
            search_->cancel();
        search_ = source_->filter_commit_graph(&graph_, query, {}, std::move(callback));
        filter_commit_graph_request request =
            filter_request_of(commit_graph_request_of(snapshot_), snapshot_.stores.attributes);
        search_->set_request(std::move(request));
        search_->set_loader_idle();
    }

    git_process_settings settings_;
    work_queue delivery_;
    manual_queue_runner runner_;
    std::unique_ptr<ostrel_repository_source> source_;
    commit_graph graph_;
    ostrel::repository_snapshot snapshot_;
    SP<load_commit_graph_repository_operation> loader_;
    SP<filter_commit_graph_repository_operation> search_;
    bool ok_ = false;
};

// Released at the end of main, while the clocks and queues its searches post through still stand.
std::unique_ptr<loaded_history> loaded;

loaded_history* history_for(const std::string& repository) {
    if (!loaded && !repository.empty())
        loaded = std::make_unique<loaded_history>(repository);
    return loaded && loaded->ok() ? loaded.get() : nullptr;
}

void search(benchmark::State& state, const std::string& repository, const std::string& query,
            bool first_chunk) {
    loaded_history* history = history_for(repository);
    if (!history) {
        state.SkipWithError("no repository");
        return;
    }
    size_t matches = 0;
    for (auto _ : state) {
        const loaded_history::search_times times = history->search(query);
        matches = times.matches;
        state.SetIterationTime(first_chunk ? times.first_chunk : times.complete);
    }
    state.SetLabel(std::to_string(matches) + " matches");
}

void cancel(benchmark::State& state, const std::string& repository, const std::string& query) {
    loaded_history* history = history_for(repository);
    if (!history) {
        state.SkipWithError("no repository");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(history->cancel_latency(query));
}

void git_log(benchmark::State& state, const std::string& repository, const std::string& arguments) {
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    time_command(state, "git -C " + shell_quote(repository) + " log --all --format=%H " + arguments);
}

struct search_case {
    const char* name;
    const char* query;
    const char* git_arguments;
};

// The synthetic history's subjects are "change N", its one author "Bench", and its files
// src/d(C mod 97)/sub(C mod 13)/fileC.txt; "contents:" looks for a line's text as git log -S does.
const search_case cases[] = {
    {"word", "4242", "--fixed-strings --grep=4242"},
    {"author", "author:Bench", "--author=Bench"},
    {"path", "path:src/d70/sub12/file1234.txt", "-- src/d70/sub12/file1234.txt"},
    {"contents", "contents:\"file1234.txt line 7\"", "-S 'file1234.txt line 7'"},
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string repository = synthetic_repository(CORVANE_SOURCE_DIR);
    for (const search_case& c : cases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("search_first_chunk/" + name).c_str(), search, repository,
                                     std::string(c.query), true)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(smoke_or(1, 3));
        benchmark::RegisterBenchmark(("search_complete/" + name).c_str(), search, repository,
                                     std::string(c.query), false)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(smoke_or(1, 3));
        benchmark::RegisterBenchmark(("git_log/" + name).c_str(), git_log, repository,
                                     std::string(c.git_arguments))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(smoke_or(1, 3));
    }
    benchmark::RegisterBenchmark("cancel_latency/contents", cancel, repository,
                                 std::string("contents:\"never present text\""))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke_or(1, 5));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    loaded.reset();
    return 0;
}
