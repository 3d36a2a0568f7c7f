// A repository with hundreds of thousands of packed refs, as hosted projects carry: the release
// `corvane` started on it under the headless platform, asked by `corvcmd` once a second from the
// start, each call timed until the program answers. Reported: the longest wait (the time the
// window does not answer), the median of the last calls (the time per action once the refs are
// in), and the program's peak and final resident sizes; against `git for-each-ref` and its peak
// resident size on the same repository. The repositories are made by bench/make_many_refs.py
// under the build folder (or named by CORVANE_BENCH_REFS_REPO_<count>). Goals: every answer under
// 100 ms; the memory at most git's. The programs are looked for beside this executable, or named
// by CORVANE_BENCH_PROGRAM and CORVANE_BENCH_LAUNCHER. A smoke run uses a thousand refs and a few calls.
#include "support/smoke.h"
#include "support/synthetic_history.h"
#include "support/timed_command.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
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
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

std::string beside_this_program(const char* variable, const char* name) {
    if (const char* named = std::getenv(variable); named && *named)
        return named;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(name) : (self.parent_path() / name).string();
}

std::string refs_repository(int64_t count) {
    const std::string variable = "CORVANE_BENCH_REFS_REPO_" + std::to_string(count);
    const std::string made = made_repository(
        variable.c_str(), "bench-refs-" + std::to_string(count),
        "python3 " + shell_quote(CORVANE_SOURCE_DIR "/bench/make_many_refs.py"), std::to_string(count));
    std::error_code error;
    return made.empty() ? made : std::filesystem::canonical(made, error).string();
}

// A size in kB from the process's status line that starts with `key`; 0 when gone.
double status_kb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key));
    return 0;
}

// The caller's environment with every state folder in `home` and the headless platform.
std::vector<std::string> private_environment(const std::string& home) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=",
                                 "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "CORVANE_PLATFORM=", "DISPLAY="})
            replaced = replaced || entry.rfind(name, 0) == 0;
        if (!replaced)
            out.push_back(entry);
    }
    for (const char* folder :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        out.push_back(std::string(folder) + "=" + home);
    out.push_back("CORVANE_PLATFORM=headless");
    return out;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string>& environment) {
    std::vector<char*> args, env;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct answer_figures {
    double longest_ms = 0;
    double settled_ms = 0; // the median of the last calls
    double peak_mb = 0;
    double final_mb = 0;
    std::string failure;
};

// The program on the repository, called once a second for `duration`; a call that takes longer
// delays the next one.
answer_figures answer_times(const std::string& repository, std::chrono::seconds duration) {
    answer_figures figures;
    char folder_template[] = "/tmp/corvane-refs-bench-XXXXXX";
    if (!mkdtemp(folder_template)) {
        figures.failure = "no temporary folder";
        return figures;
    }
    const std::string home = folder_template;
    std::vector<std::string> environment = private_environment(home);
    const pid_t program =
        spawn({beside_this_program("CORVANE_BENCH_PROGRAM", "corvane"), repository}, environment);
    if (program < 0) {
        figures.failure = "cannot start corvane";
        return figures;
    }
    const std::string launcher = beside_this_program("CORVANE_BENCH_LAUNCHER", "corvcmd");
    // A call before the program listens would start a second program: the first call waits for
    // its instance socket.
    const auto start = clock_type::now();
    const std::string sockets = home + "/corvane";
    std::error_code error;
    while (std::filesystem::is_empty(sockets, error) || error) {
        if (clock_type::now() - start > std::chrono::seconds(60)) {
            figures.failure = "the program never listened";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<double> answers;
    while (figures.failure.empty() && clock_type::now() - start < duration) {
        const auto asked = clock_type::now();
        const pid_t call = spawn({launcher, repository}, environment);
        int status = 0;
        if (call < 0 || waitpid(call, &status, 0) != call || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            figures.failure = "corvcmd failed";
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - asked).count();
        answers.push_back(ms);
        figures.peak_mb = status_kb(program, "VmHWM:") / 1024.0;
        std::this_thread::sleep_until(asked + std::chrono::seconds(1));
    }
    figures.final_mb = status_kb(program, "VmRSS:") / 1024.0;
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    std::filesystem::remove_all(home);
    if (answers.empty())
        return figures;
    figures.longest_ms = *std::max_element(answers.begin(), answers.end());
    std::vector<double> last(answers.end() - std::min<ptrdiff_t>(ptrdiff_t(answers.size()), 10),
                             answers.end());
    std::sort(last.begin(), last.end());
    figures.settled_ms = last[last.size() / 2];
    return figures;
}

// One run: the iteration time is the longest wait.
void BM_corvane_answers_with_many_refs(benchmark::State& state) {
    const std::string repository = refs_repository(state.range(0));
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    const auto duration = std::chrono::seconds(smoke_run() ? 3 : state.range(0) >= 1000000 ? 90 : 45);
    for (auto _ : state) {
        const answer_figures figures = answer_times(repository, duration);
        if (!figures.failure.empty()) {
            state.SkipWithError(figures.failure.c_str());
            return;
        }
        state.SetIterationTime(figures.longest_ms / 1000.0);
        state.counters["longest_wait_ms"] = figures.longest_ms;
        state.counters["settled_action_ms"] = figures.settled_ms;
        state.counters["peak_MB"] = figures.peak_mb;
        state.counters["final_MB"] = figures.final_mb;
    }
}
BENCHMARK(BM_corvane_answers_with_many_refs)
    ->Arg(smoke_or(1000, 500000))
    ->Arg(smoke_or(2000, 2000000))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_git_for_each_ref(benchmark::State& state) {
    const std::string repository = refs_repository(state.range(0));
    if (repository.empty()) {
        state.SkipWithError("no repository");
        return;
    }
    time_command(state,
                 "git -C " + shell_quote(repository) + " for-each-ref --format='%(objectname) %(refname)'");
}
BENCHMARK(BM_git_for_each_ref)
    ->Arg(smoke_or(1000, 500000))
    ->Arg(smoke_or(2000, 2000000))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
