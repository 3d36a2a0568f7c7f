// Timing a shell command as a new process per iteration, output to /dev/null, after one run that
// warms the caches; neither the machine's nor the user's git settings take part. The command's
// peak memory (the largest of its processes, in MB) is the "peak_MB" counter.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the command through the shell; false when it fails. `peak_kb` takes the largest resident
// size any of its processes reached.
inline bool run_timed_command(const std::string& quiet, long& peak_kb) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", quiet.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// False (and the benchmark skipped with the command named) when a run fails.
inline bool time_command(benchmark::State& state, const std::string& command) {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    const std::string quiet = command + " > /dev/null";
    long peak_kb = 0;
    if (!run_timed_command(quiet, peak_kb)) {
        state.SkipWithError(("failed: " + command).c_str());
        return false;
    }
    for (auto _ : state) {
        if (!run_timed_command(quiet, peak_kb)) {
            state.SkipWithError(("failed: " + command).c_str());
            return false;
        }
    }
    state.counters["peak_MB"] = double(peak_kb) / 1024.0;
    return true;
}
