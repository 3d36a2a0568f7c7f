// The synthetic 100,000-commit history the history benchmarks share, how the benchmarks make the
// repositories they run over, and the shell quoting and queue pumping they drive git and a
// repository source with.
#pragma once

#include "core/concurrency/queue_runner.h"
#include "support/smoke.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

inline std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A repository a benchmark runs over: the one the environment variable `named_by` names, else
// `folder` in the current folder; made on first use, kept for later runs. A repository already
// there, bare or with a work tree, is used as it stands; otherwise `maker` (a shell command) is run
// with the quoted path and `arguments` after it, and makes one only in a folder that does not exist
// or that it made itself (anything else it refuses, with its message). Empty when that failed.
inline std::string made_repository(const char* named_by, const std::string& folder, const std::string& maker,
                                   const std::string& arguments) {
    const char* named = std::getenv(named_by);
    std::string path = named && *named ? named : std::filesystem::absolute(folder).string();
    std::error_code error;
    if (std::filesystem::exists(path + "/HEAD", error) || std::filesystem::exists(path + "/.git", error))
        return path;
    // git fast-import and the scripts' own writers grow their heaps in small steps, each a slow
    // system call on some machines.
    const std::string command =
        "MALLOC_TOP_PAD_=268435456 " + maker + " " + shell_quote(path) + " " + arguments + " > /dev/null";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// The synthetic history (or the repository CORVANE_BENCH_HISTORY_REPO names); 1,000 commits over 500
// files in a smoke run.
// `source_dir` is the project's folder, where the script lives.
inline std::string synthetic_repository(const std::string& source_dir) {
    if (smoke_run())
        return made_repository("CORVANE_BENCH_HISTORY_REPO", "bench-history-1000",
                               "sh " + shell_quote(source_dir + "/bench/make_synthetic_repo.sh"), "1000 500");
    return made_repository("CORVANE_BENCH_HISTORY_REPO", "bench-history-100k",
                           "sh " + shell_quote(source_dir + "/bench/make_synthetic_repo.sh"), "100000");
}

// Runs the delivery queue until the flag is set.
inline void pump_until_set(manual_queue_runner& runner, const bool& flag) {
    while (!flag) {
        runner.run_until_idle();
        if (!flag)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}
