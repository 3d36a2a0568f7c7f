// Opening a repository from a cold start: the release `corvane`, run as a new process under the
// headless platform with --debug on history_bench's synthetic 100,000-commit history (made once
// under the build folder, or named by CORVANE_BENCH_HISTORY_REPO), timed from process start to the
// first painted frame that holds history rows and to the whole history in the table, as the
// program logs them from its own uptime clock. Against git log --graph --oneline --all to
// /dev/null. Goals: first rows under 300 ms; the whole history in at most half git's time. The
// program is looked for beside this executable, or named by CORVANE_BENCH_PROGRAM.
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "support/timed_command.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The uptimes the program logged; empty where it did not log them in time.
struct start_times {
    std::optional<double> first_rows;
    std::optional<double> whole_history;
    size_t most_commits = 0; // the most commits a complete load held
    std::string failure;
};

// The number of commits `git log --all` shows: the whole history the table must hold.
size_t commit_count(const std::string& repository) {
    const std::string command = "git -C " + shell_quote(repository) + " rev-list --all --count";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    unsigned long long count = 0;
    if (std::fscanf(pipe, "%llu", &count) != 1)
        count = 0;
    pclose(pipe);
    return size_t(count);
}

std::string program_path() {
    if (const char* named = std::getenv("CORVANE_BENCH_PROGRAM"); named && *named)
        return named;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("corvane") : (self.parent_path() / "corvane").string();
}

// The number after `marker` on the first logged line that has it.
std::optional<double> logged_seconds(const std::string& output, const char* marker) {
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const char* start = output.c_str() + at + std::strlen(marker);
    const double value = std::strtod(start, &end);
    if (end == start)
        return std::nullopt;
    return value;
}

// The first complete load that held `expected` commits, from lines "history loaded time: T (N
// commits, ...". A request cut short by a newer one logs fewer.
void read_complete_loads(const std::string& output, size_t expected, start_times& times) {
    static constexpr const char marker[] = "history loaded time: ";
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
        double seconds = 0;
        unsigned long long commits = 0;
        if (std::sscanf(output.c_str() + at + sizeof marker - 1, "%lf (%llu commits", &seconds, &commits) !=
            2)
            continue;
        times.most_commits = std::max(times.most_commits, size_t(commits));
        if (commits == expected && !times.whole_history)
            times.whole_history = seconds;
    }
}

// One cold start in fresh state folders, so no session or other instance takes part. Reads the
// program's debug output until both times are logged, then ends it; bounded by `limit`.
start_times open_once(const std::string& program, const std::string& repository, size_t expected, bool whole,
                      std::chrono::seconds limit) {
    start_times times;
    char folder_template[] = "/tmp/corvane-open-bench-XXXXXX";
    if (!mkdtemp(folder_template)) {
        times.failure = "no temporary folder";
        return times;
    }
    const std::string home = folder_template;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        times.failure = "no pipe";
        return times;
    }
    // The caller's environment without its state folders, platform or display.
    auto replaced = [](const std::string& entry) {
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=",
                                 "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "CORVANE_PLATFORM=", "DISPLAY="})
            if (entry.rfind(name, 0) == 0)
                return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            environment.push_back(*e);
    for (const char* folder :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        environment.push_back(std::string(folder) + "=" + home);
    environment.push_back("CORVANE_PLATFORM=headless");
    std::vector<char*> env;
    for (std::string& entry : environment)
        env.push_back(entry.data());
    env.push_back(nullptr);

    std::string arg0 = program, debug = "--debug", multi = "--multiinstance", repo = repository;
    char* argv[] = {arg0.data(), debug.data(), multi.data(), repo.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        times.failure = "cannot start " + program;
        std::filesystem::remove_all(home);
        return times;
    }

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!times.first_rows || (whole && !times.whole_history)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            times.failure = !times.first_rows ? "no history rows painted in time"
                                              : "the table never held the whole history: at most " +
                                                    std::to_string(times.most_commits) + " of " +
                                                    std::to_string(expected) + " commits";
            break;
        }
        pollfd readable{out[0], POLLIN, 0};
        if (poll(&readable, 1, int(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            times.failure = "the program ended first";
            break;
        }
        output.append(buffer, size_t(n));
        times.first_rows = logged_seconds(output, "first history rows paint time: ");
        read_complete_loads(output, expected, times);
        // Rows of some other repository (one the program fell back to) say nothing.
        if (times.first_rows && output.find("loading repo " + repository) == std::string::npos) {
            times.failure = "the program opened another repository";
            break;
        }
    }
    close(out[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(home);
    return times;
}

// The program opens a work tree, not a bare repository: a clone of the synthetic history beside
// it, sharing its objects, made once and kept. A repository with a work tree is used as it is.
std::string bench_repository() {
    const std::string history = synthetic_repository(CORVANE_SOURCE_DIR);
    std::error_code error;
    if (history.empty() || std::filesystem::exists(history + "/.git", error))
        return history;
    const std::string work = history + "-work";
    if (std::filesystem::exists(work + "/.git", error))
        return work;
    const std::string command = "git clone -q --shared " + shell_quote(history) + " " + shell_quote(work);
    return std::system(command.c_str()) == 0 ? work : std::string();
}

// Manual time: the program's own uptime at each point, so the spawn's cost is counted from the
// kernel's start of the process and the teardown is not counted at all.
void open_repository(benchmark::State& state, bool whole_history) {
    std::error_code error;
    const std::string repository = std::filesystem::canonical(bench_repository(), error).string();
    if (error || repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    const std::string program = program_path();
    const size_t expected = commit_count(repository);
    // Git shows this history in seconds: a bound of many times that says the goal is missed.
    const auto limit = std::chrono::seconds(30);
    // One run to warm the caches, as the git run gets.
    if (start_times warm = open_once(program, repository, expected, whole_history, limit);
        !warm.failure.empty()) {
        state.SkipWithError(warm.failure.c_str());
        return;
    }
    for (auto _ : state) {
        const start_times times = open_once(program, repository, expected, whole_history, limit);
        if (!times.failure.empty()) {
            state.SkipWithError(times.failure.c_str());
            return;
        }
        state.SetIterationTime(whole_history ? *times.whole_history : *times.first_rows);
    }
}

void BM_corvane_first_history_rows(benchmark::State& state) {
    open_repository(state, false);
}
BENCHMARK(BM_corvane_first_history_rows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(smoke_or(1, 5));

void BM_corvane_whole_history(benchmark::State& state) {
    open_repository(state, true);
}
BENCHMARK(BM_corvane_whole_history)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(smoke_or(1, 5));

void BM_git_log_graph_oneline_all(benchmark::State& state) {
    const std::string repository = bench_repository();
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    time_command(state, "git -C " + shell_quote(repository) + " log --graph --oneline --all");
}
BENCHMARK(BM_git_log_graph_oneline_all)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(smoke_or(1, 5));

} // namespace

BENCHMARK_MAIN();
