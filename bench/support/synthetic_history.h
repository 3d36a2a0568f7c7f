// The synthetic 100,000-commit history the history benchmarks share, and the shell quoting and
// queue pumping they drive git and a repository source with.
#pragma once

#include "core/concurrency/queue_runner.h"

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

// The synthetic history: made on first use, kept for later runs. A repository already there,
// bare or with a work tree, is used as it stands; the script makes one only in a folder that
// does not exist or that it made itself, and refuses (with its message) anything else.
// `source_dir` is the project's folder, where the script lives.
inline std::string synthetic_repository(const std::string& source_dir) {
    const char* named = std::getenv("CORVANE_BENCH_HISTORY_REPO");
    std::string path = named && *named ? named : std::filesystem::absolute("bench-history-100k").string();
    std::error_code error;
    if (std::filesystem::exists(path + "/HEAD", error) || std::filesystem::exists(path + "/.git", error))
        return path;
    // fast-import grows its heap in small steps, each a slow system call on some machines.
    const std::string command = "MALLOC_TOP_PAD_=268435456 sh " +
                                shell_quote(source_dir + "/bench/make_synthetic_repo.sh") + " " +
                                shell_quote(path) + " 100000 > /dev/null";
    if (std::system(command.c_str()) != 0)
        return "";
    return path;
}

// Runs the delivery queue until the flag is set.
inline void pump_until_set(manual_queue_runner& runner, const bool& flag) {
    while (!flag) {
        runner.run_until_idle();
        if (!flag)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}
