// Reading every object of a repository and comparing many commit pairs, through repo_probe and
// through git, on the repository named by CORVANE_BENCH_REPO (make one with
// bench/make_synthetic_repo.sh). Compare each probe figure with its git twin for the ratio. A smoke
// run without the variable reads a small synthetic history made in the current folder.
#include "support/smoke.h"
#include "support/synthetic_history.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string repository() {
    const char* path = std::getenv("CORVANE_BENCH_REPO");
    if (path && *path)
        return path;
    static const std::string made = smoke_run() ? synthetic_repository(CORVANE_SOURCE_DIR) : std::string();
    return made;
}

std::string probe_binary() {
    const char* path = std::getenv("CORVANE_REPO_PROBE");
    return path ? path : "build/bin/repo_probe";
}

// Prepared once: the ids of every object, and a script of first-parent commit pairs (twenty in a
// smoke run, where each pair starts two processes).
struct inputs {
    std::string ids_file = "/tmp/corvane-bench-ids";
    std::string pairs_file = "/tmp/corvane-bench-pairs";
    bool ready = false;

    inputs() {
        const std::string repo = repository();
        if (repo.empty())
            return;
        ready =
            std::system(("git -C '" + repo +
                         "' cat-file --batch-all-objects --batch-check='%(objectname)' > " + ids_file)
                            .c_str()) == 0 &&
            std::system(("git -C '" + repo + "' rev-list --parents -n " + std::to_string(smoke_or(20, 2000)) +
                         " --no-merges main | awk 'NF==2' > " + pairs_file)
                            .c_str()) == 0;
    }
};

const inputs& prepared() {
    static inputs once;
    return once;
}

void run(benchmark::State& state, const std::string& command) {
    if (!prepared().ready) {
        state.SkipWithError("set CORVANE_BENCH_REPO to a repository");
        return;
    }
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
}

void probe_cat_file_all(benchmark::State& state) {
    run(state, probe_binary() + " cat-file '" + repository() + "' < " + prepared().ids_file + " > /dev/null");
}

void git_cat_file_all(benchmark::State& state) {
    run(state, "git -C '" + repository() + "' cat-file --batch < " + prepared().ids_file + " > /dev/null");
}

// One process per pair on both sides, so the figures include the same start-up costs.
void probe_diff_tree_pairs(benchmark::State& state) {
    run(state, "while read child parent; do " + probe_binary() + " diff-tree '" + repository() +
                   "' $parent $child; done < " + prepared().pairs_file + " > /dev/null");
}

void git_diff_tree_pairs(benchmark::State& state) {
    run(state, "while read child parent; do git -C '" + repository() +
                   "' diff-tree -r --no-renames $parent $child; done < " + prepared().pairs_file +
                   " > /dev/null");
}

} // namespace

BENCHMARK(probe_cat_file_all)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 3));
BENCHMARK(git_cat_file_all)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 3));
BENCHMARK(probe_diff_tree_pairs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(git_diff_tree_pairs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
