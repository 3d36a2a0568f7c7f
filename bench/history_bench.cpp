// Loading a repository's whole history for display: repo_probe log against git rev-list
// --parents --all and git log --graph --oneline --all (each a new process, output to /dev/null,
// warm caches), and in process from the loader's request to its first chunk and to the complete
// list. Runs on a synthetic history of 100,000 commits, made once with
// bench/make_synthetic_repo.sh under the build folder (or named by CORVANE_BENCH_HISTORY_REPO), and on
// CORVANE_BENCH_REPO when set. The labels say whether git had a commit-graph file to help it, and whether the
// probe's history equals git's. For a merge-heavy history like a long-lived project's, make one with
// bench/make_long_history.py and name it by CORVANE_BENCH_HISTORY_REPO; run once as made and once
// after `git commit-graph write --reachable` to see both cases. With --prose its commits carry long,
// recurring messages and a quarter of them are stored as deltas of others, as in a mature
// project's pack (remove the commit-graph file that its `git gc` writes to time the packs alone). A
// merge-heavy history of a million commits comes from bench/make_merge_history.py in a few minutes
// (--commit-graph, --split).
#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/source/ostrel_repository_source.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/repository/repository_snapshot.h"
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

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool has_commit_graph_file(const std::string& repository) {
    // An absolute folder: the test runs here, not in the repository.
    const std::string common =
        "$(git -C " + shell_quote(repository) + " rev-parse --path-format=absolute --git-common-dir)";
    const std::string command = "test -e \"" + common + "/objects/info/commit-graph\" -o -d \"" + common +
                                "/objects/info/commit-graphs\"";
    return std::system(command.c_str()) == 0;
}

void run_process(benchmark::State& state, const std::string& repository, const std::string& command) {
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    if (!time_command(state, command))
        return;
    state.SetLabel(has_commit_graph_file(repository) ? "git has a commit-graph file"
                                                     : "no commit-graph file");
}

std::string probe_path() {
    const std::string probe = variable("CORVANE_REPO_PROBE");
    return probe.empty() ? std::string("build/bin/repo_probe") : probe;
}

// Whether the probe's history equals git's date-ordered one byte for byte (true where commit times
// differ, as in the synthetic history).
bool probe_matches_git(const std::string& repository) {
    const std::string quoted = shell_quote(repository);
    const std::string command = "cmp -s <(" + probe_path() + " log " + quoted + ") <(git -C " + quoted +
                                " rev-list --date-order --parents HEAD --branches --remotes --tags)";
    return std::system(("bash -c " + shell_quote(command)).c_str()) == 0;
}

void probe_log(benchmark::State& state, const std::string& repository, const std::string& command) {
    run_process(state, repository, command);
    if (!repository.empty() && !state.error_occurred())
        state.SetLabel(probe_matches_git(repository) ? "equals git rev-list --date-order"
                                                     : "DIFFERS from git rev-list --date-order");
}

// One load into a fresh graph, timed from the request to the first chunk and to the complete list.
struct load_times {
    double first_chunk = 0;
    double complete = 0;
    bool ok = false;
};

enum class load_moment { first_chunk, complete };

load_times load_once(const std::string& repository) {
    load_times times;
    optional<ostrel::repository_location> location;
    if (ostrel::is_git_dir(repository)) {
        location = ostrel::repository_location{};
        location->git_dir = std::filesystem::canonical(repository).string();
    } else {
        location = ostrel::open_repository(ostrel::find_repository(repository, false));
    }
    if (!location)
        return times;
    git_process_settings settings;
    work_queue delivery;
    manual_queue_runner runner(delivery);
    auto created = create_repository_source(*location, &settings, &delivery);
    if (!created.ok())
        return times;
    std::unique_ptr<ostrel_repository_source> source = created.release_value();
    commit_graph graph;
    int64_t started = 0;
    bool idle = false;
    SP<load_commit_graph_repository_operation> loading = source->load_commit_graph(
        &graph,
        [&](bool first_chunk, bool complete, std::vector<commit_summary*>&&) {
            const double seconds =
                static_cast<double>(performance_counter() - started) / performance_frequency;
            if (first_chunk && !complete && times.first_chunk == 0)
                times.first_chunk = seconds;
            if (complete)
                times.complete = seconds;
        },
        [&] { idle = true; });
    bool scanned = false;
    ostrel::repository_snapshot snapshot;
    source->rescan(1, [&](const operation_result&, ostrel::repository_snapshot&& taken) {
        snapshot = std::move(taken);
        scanned = true;
    });
    pump_until_set(runner, scanned);
    commit_graph_request request = commit_graph_request_of(snapshot);
    started = performance_counter();
    loading->set_request(std::move(request));
    pump_until_set(runner, idle);
    loading->cancel();
    source.reset();
    runner.run_until_idle();
    times.ok = times.complete > 0;
    return times;
}

void in_process(benchmark::State& state, const std::string& repository, load_moment moment) {
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    for (auto _ : state) {
        const load_times times = load_once(repository);
        if (!times.ok) {
            state.SkipWithError("the load failed");
            break;
        }
        state.SetIterationTime(moment == load_moment::first_chunk ? times.first_chunk : times.complete);
    }
}

void register_for(const std::string& name, const std::string& repository) {
    const std::string quoted = shell_quote(repository);
    benchmark::RegisterBenchmark(("probe_log/" + name).c_str(), probe_log, repository,
                                 probe_path() + " log " + quoted)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark(("git_rev_list_parents_all/" + name).c_str(), run_process, repository,
                                 "git -C " + quoted + " rev-list --parents --all")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark(("git_log_graph_oneline_all/" + name).c_str(), run_process, repository,
                                 "git -C " + quoted + " log --graph --oneline --all")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark(("first_chunk/" + name).c_str(), in_process, repository,
                                 load_moment::first_chunk)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke_or(1, 3));
    benchmark::RegisterBenchmark(("complete_list/" + name).c_str(), in_process, repository,
                                 load_moment::complete)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke_or(1, 3));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_for("synthetic_100k", synthetic_repository(CORVANE_SOURCE_DIR));
    if (!variable("CORVANE_BENCH_REPO").empty())
        register_for("bench_repo", variable("CORVANE_BENCH_REPO"));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
