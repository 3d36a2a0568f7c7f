// Status of large work trees: a 100,000-file tree that bench/make_status_tree.sh makes once under
// the build folder, or the work trees listed in CORVANE_BENCH_STATUS_TREE (separated by ':'; make
// them with the same script, e.g. of 100,000 and 300,000 files). For each, repo_probe
// status against git's porcelain status, each a new process, with warm caches and with the
// kernel's file caches dropped before every run (cold; needs root); then the program's own
// rescan, a reload of a repository object that stays open. Every figure comes with the peak
// resident memory (peak_MiB: of the process run, or of this process for the rescan); the process
// runs also with the child's CPU time per run (user_ms, sys_ms), and the warm runs once more on a
// single core (the "_one_core" rows, pinned with taskset to the first core this process may use).
// Compare each probe figure with its git twin for the ratio.
#include "ostrel/config/config_locations.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"

#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The 100,000-file tree: made on first use and kept for later runs. The script makes it only in
// a folder that does not exist or that it made itself, and refuses (with its message) anything
// else.
std::string default_work_tree() {
    const std::string files = std::to_string(smoke_or(1000, 100000));
    const std::string folder = std::filesystem::absolute("bench-status-" + files).string();
    const std::string tree = folder + "/work";
    std::error_code error;
    if (std::filesystem::exists(tree + "/.git", error))
        return tree;
    const std::string command =
        "sh '" CORVANE_SOURCE_DIR "/bench/make_status_tree.sh' '" + folder + "' " + files + " > /dev/null";
    return std::system(command.c_str()) == 0 ? tree : std::string();
}

std::vector<std::string> work_trees() {
    const char* list = std::getenv("CORVANE_BENCH_STATUS_TREE");
    std::vector<std::string> trees;
    if (!list || !*list) {
        const std::string made = default_work_tree();
        if (!made.empty())
            trees.push_back(made);
        return trees;
    }
    std::string rest = list ? list : "";
    for (size_t colon; (colon = rest.find(':')) != std::string::npos; rest.erase(0, colon + 1))
        if (colon > 0)
            trees.push_back(rest.substr(0, colon));
    if (!rest.empty())
        trees.push_back(rest);
    return trees;
}

std::string probe_binary() {
    const char* path = std::getenv("CORVANE_REPO_PROBE");
    return path ? path : "build/bin/repo_probe";
}

std::string probe_command(const std::string& tree) {
    return probe_binary() + " status '" + tree + "'";
}

std::string git_command(const std::string& tree) {
    return "git --no-optional-locks -C '" + tree + "' status --porcelain=v1 --untracked-files=all";
}

struct child_usage {
    long peak_kib = 0;
    double user_ms = 0, sys_ms = 0;
};

double milliseconds(const timeval& time) {
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// Runs the command through the shell and returns its exit status; `usage` receives the largest
// resident size of the shell and what it ran, and their CPU time.
int run_measured(const std::string& command, child_usage& used) {
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return -1;
    used.peak_kib = usage.ru_maxrss;
    used.user_ms = milliseconds(usage.ru_utime);
    used.sys_ms = milliseconds(usage.ru_stime);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Once per tree: neither the machine's nor the user's git settings take part (the probe reads the
// same variables), and both commands must print the same, or the figures compare different work.
bool prepare_tree(const std::string& tree) {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    const std::string probe_out = "/tmp/corvane-bench-status-probe",
                      git_out = "/tmp/corvane-bench-status-git";
    const bool ready = std::system((probe_command(tree) + " > " + probe_out).c_str()) == 0 &&
                       std::system((git_command(tree) + " > " + git_out).c_str()) == 0;
    if (ready && read_all(probe_out) != read_all(git_out))
        std::fprintf(stderr, "warning: repo_probe status and git status differ on %s (%s, %s)\n",
                     tree.c_str(), probe_out.c_str(), git_out.c_str());
    return ready;
}

bool drop_file_caches() {
    sync();
    std::ofstream control("/proc/sys/vm/drop_caches");
    control << "3\n";
    control.flush();
    return static_cast<bool>(control);
}

// The first core this process may run on, for the single-core rows; -1 when unknown.
int first_usable_core() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &set))
            return core;
    return -1;
}

void run(benchmark::State& state, const std::string& command, bool cold) {
    const std::string quiet = command + " > /dev/null";
    long peak_kib = 0;
    double user_ms = 0, sys_ms = 0;
    child_usage used;
    if (!cold && run_measured(quiet, used) != 0) // warms the caches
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
        if (run_measured(quiet, used) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
        peak_kib = std::max(peak_kib, used.peak_kib);
        user_ms += used.user_ms;
        sys_ms += used.sys_ms;
    }
    state.counters["peak_MiB"] = double(peak_kib) / 1024;
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["user_ms"] = user_ms / runs;
    state.counters["sys_ms"] = sys_ms / runs;
}

// What the program pays for a rescan: the repository object stays open between reloads, so its
// content cache and loaded state carry over.
void engine_rescan_warm(benchmark::State& state, const std::string& tree) {
    const optional<ostrel::repository_location> location = ostrel::open_repository(tree);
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
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024; // the process's peak so far
}

void register_tree(const std::string& tree) {
    const std::string label = "/" + tree;
    if (!prepare_tree(tree)) {
        std::fprintf(stderr, "skipped %s: not a work tree made by bench/make_status_tree.sh\n", tree.c_str());
        return;
    }
    auto process = [&](const char* name, std::string command, bool cold, int iterations) {
        benchmark::RegisterBenchmark((name + label).c_str(),
                                     [command, cold](benchmark::State& state) { run(state, command, cold); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(smoke_or(1, iterations));
    };
    process("probe_status_warm", probe_command(tree), false, 5);
    process("git_status_warm", git_command(tree), false, 5);
    if (const int core = first_usable_core(); core >= 0) {
        const std::string pinned = "taskset -c " + std::to_string(core) + " ";
        process("probe_status_warm_one_core", pinned + probe_command(tree), false, 5);
        process("git_status_warm_one_core", pinned + git_command(tree), false, 5);
    }
    process("probe_status_cold", probe_command(tree), true, 3);
    process("git_status_cold", git_command(tree), true, 3);
    benchmark::RegisterBenchmark(("engine_rescan_warm" + label).c_str(),
                                 [tree](benchmark::State& state) { engine_rescan_warm(state, tree); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, 5));
}

} // namespace

int main(int argc, char** argv) {
    // The rescan's peak is the process's: trees are measured from the smallest up.
    const std::vector<std::string> trees = work_trees();
    if (trees.empty())
        std::fprintf(stderr,
                     "no work tree: bench/make_status_tree.sh failed, or set CORVANE_BENCH_STATUS_TREE "
                     "to work trees it made\n");
    for (const std::string& tree : trees)
        register_tree(tree);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
