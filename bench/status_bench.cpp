// Status of a large work tree (make one with bench/make_status_tree.sh and point
// CORVANE_BENCH_STATUS_TREE at its work tree): repo_probe status against git's porcelain status,
// each a new process, with warm caches and with the kernel's file caches dropped before every
// run (cold; needs root); then the program's own rescan, a reload of a repository object that
// stays open. Compare each probe figure with its git twin for the ratio.
#include "ostrel/config/config_locations.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string work_tree() {
    const char* path = std::getenv("CORVANE_BENCH_STATUS_TREE");
    return path ? path : "";
}

std::string probe_binary() {
    const char* path = std::getenv("CORVANE_REPO_PROBE");
    return path ? path : "build/bin/repo_probe";
}

std::string probe_command() {
    return probe_binary() + " status '" + work_tree() + "'";
}

std::string git_command() {
    return "git --no-optional-locks -C '" + work_tree() + "' status --porcelain=v1 --untracked-files=all";
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Once: neither the machine's nor the user's git settings take part (the probe reads the same
// variables), and both commands must print the same, or the figures compare different work.
struct prepared_tree {
    bool ready = false;

    prepared_tree() {
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
        if (work_tree().empty())
            return;
        const std::string probe_out = "/tmp/corvane-bench-status-probe",
                          git_out = "/tmp/corvane-bench-status-git";
        ready = std::system((probe_command() + " > " + probe_out).c_str()) == 0 &&
                std::system((git_command() + " > " + git_out).c_str()) == 0;
        const std::string probe_text = read_all(probe_out), git_text = read_all(git_out);
        if (ready && probe_text != git_text)
            std::fprintf(stderr, "warning: repo_probe status and git status differ (%s, %s)\n",
                         probe_out.c_str(), git_out.c_str());
    }
};

const prepared_tree& prepared() {
    static prepared_tree once;
    return once;
}

bool drop_file_caches() {
    sync();
    std::ofstream control("/proc/sys/vm/drop_caches");
    control << "3\n";
    control.flush();
    return static_cast<bool>(control);
}

void run(benchmark::State& state, const std::string& command, bool cold) {
    if (!prepared().ready) {
        state.SkipWithError("set CORVANE_BENCH_STATUS_TREE to a work tree made by bench/make_status_tree.sh");
        return;
    }
    const std::string quiet = command + " > /dev/null";
    if (!cold && std::system(quiet.c_str()) != 0) // warms the caches
        state.SkipWithError(("failed: " + command).c_str());
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            const bool dropped = drop_file_caches();
            state.ResumeTiming();
            if (!dropped) {
                state.SkipWithError("dropping the file caches needs root (/proc/sys/vm/drop_caches)");
                break;
            }
        }
        if (std::system(quiet.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
}

void probe_status_warm(benchmark::State& state) {
    run(state, probe_command(), false);
}
void git_status_warm(benchmark::State& state) {
    run(state, git_command(), false);
}
void probe_status_cold(benchmark::State& state) {
    run(state, probe_command(), true);
}
void git_status_cold(benchmark::State& state) {
    run(state, git_command(), true);
}

// What the program pays for a rescan: the repository object stays open between reloads, so its
// content cache and loaded state carry over.
void engine_rescan_warm(benchmark::State& state) {
    if (!prepared().ready) {
        state.SkipWithError("set CORVANE_BENCH_STATUS_TREE to a work tree made by bench/make_status_tree.sh");
        return;
    }
    const optional<ostrel::repository_location> location = ostrel::open_repository(work_tree());
    if (!location) {
        state.SkipWithError("not a repository");
        return;
    }
    ostrel::posix_file_system fs;
    ostrel::repository repo(&fs, location->git_dir, location->work_tree, location->work_tree_from_config,
                            ostrel::system_config_paths("git"), true);
    optional<error> failure;
    repo.reload(failure,
                ostrel::reload_mask::git_dir | ostrel::reload_mask::working_tree |
                    ostrel::reload_mask::config,
                nullptr);
    for (auto _ : state) {
        repo.reload(failure, ostrel::reload_mask::git_dir | ostrel::reload_mask::working_tree, nullptr);
        ostrel::repository_snapshot snapshot;
        repo.snapshot(snapshot);
        benchmark::DoNotOptimize(snapshot.working_tree.working_changes.data());
    }
}

} // namespace

BENCHMARK(probe_status_warm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(git_status_warm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(probe_status_cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(git_status_cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(engine_rescan_warm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
