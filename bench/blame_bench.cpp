// Blame of a file with a long history: repo_probe blame against git blame --porcelain, each a new
// process with warm caches, wall time and peak memory. Make a history with
// bench/make_project_history.py (tens of thousands of commits over thousands of files, long-lived
// branches merged often; blame src/core/engine.c, src/core/parser.c or lib/util/strings.c),
// bench/make_blame_history.py (one file's edits) or bench/make_long_history.py, or point the
// variables at any repository, this project's own included (git clone --no-local of the main
// checkout gives a short history; blame README.md): CORVANE_BENCH_REPO (the work tree) and
// CORVANE_BENCH_BLAME_PATH (the file).
// Compare the two figures for the ratio. A blame of a short history takes tens of milliseconds, so
// each side runs for at least two seconds; a long one runs a few times.
#include "support/timed_command.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string probe_command() {
    const std::string probe = variable("CORVANE_REPO_PROBE");
    return (probe.empty() ? std::string("build/bin/repo_probe") : probe) + " blame '" +
           variable("CORVANE_BENCH_REPO") + "' '" + variable("CORVANE_BENCH_BLAME_PATH") + "'";
}

std::string git_command() {
    return "git -C '" + variable("CORVANE_BENCH_REPO") + "' blame --porcelain -- '" +
           variable("CORVANE_BENCH_BLAME_PATH") + "'";
}

void run(benchmark::State& state, const std::string& command) {
    if (variable("CORVANE_BENCH_REPO").empty() || variable("CORVANE_BENCH_BLAME_PATH").empty()) {
        state.SkipWithError(
            "set CORVANE_BENCH_REPO and CORVANE_BENCH_BLAME_PATH (bench/make_blame_history.py)");
        return;
    }
    time_command(state, command);
}

void probe_blame(benchmark::State& state) {
    run(state, probe_command());
}
void git_blame(benchmark::State& state) {
    run(state, git_command());
}

} // namespace

BENCHMARK(probe_blame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(git_blame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_MAIN();
