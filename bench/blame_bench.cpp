// Blame of a file with a long history: repo_probe blame against git blame --porcelain, each a new
// process with warm caches, wall time and peak memory. Make a history with
// bench/make_project_history.py (tens of thousands of commits over thousands of files, long-lived
// branches merged often; blame src/core/engine.c, src/core/parser.c or lib/util/strings.c),
// bench/make_blame_history.py (one file's edits) or bench/make_long_history.py, or point the
// variables at any repository, this project's own included (git clone --no-local of the main
// checkout gives a short history; blame README.md): CORVANE_BENCH_REPO (the work tree) and
// CORVANE_BENCH_BLAME_PATH (the file).
// Compare the two figures for the ratio. A blame of a short history takes tens of milliseconds, so
// each side runs for at least two seconds; a long one runs a few times. A smoke run without the
// variables blames a short history of bench/make_blame_history.py's, made in the current folder.
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "support/timed_command.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The variables as given, or a small history's in a smoke run.
void name_smoke_history() {
    if (!smoke_run() || !variable("CORVANE_BENCH_REPO").empty())
        return;
    const std::string made = made_repository(
        "CORVANE_BENCH_REPO", "bench-blame-history-100",
        "python3 " + shell_quote(CORVANE_SOURCE_DIR "/bench/make_blame_history.py"), "100 200");
    if (made.empty())
        return;
    setenv("CORVANE_BENCH_REPO", made.c_str(), 1);
    setenv("CORVANE_BENCH_BLAME_PATH", "src/core/engine.c", 1);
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

void run(benchmark::State& state, std::string (*command)()) {
    name_smoke_history();
    if (variable("CORVANE_BENCH_REPO").empty() || variable("CORVANE_BENCH_BLAME_PATH").empty()) {
        state.SkipWithError(
            "set CORVANE_BENCH_REPO and CORVANE_BENCH_BLAME_PATH (bench/make_blame_history.py)");
        return;
    }
    time_command(state, command());
}

void probe_blame(benchmark::State& state) {
    run(state, probe_command);
}
void git_blame(benchmark::State& state) {
    run(state, git_command);
}

} // namespace

BENCHMARK(probe_blame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(git_blame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_MAIN();
