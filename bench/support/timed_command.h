// Timing a shell command as a new process per iteration, output to /dev/null, after one run that
// warms the caches; neither the machine's nor the user's git settings take part.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

// False (and the benchmark skipped with the command named) when a run fails.
inline bool time_command(benchmark::State& state, const std::string& command) {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    const std::string quiet = command + " > /dev/null";
    if (std::system(quiet.c_str()) != 0) {
        state.SkipWithError(("failed: " + command).c_str());
        return false;
    }
    for (auto _ : state) {
        if (std::system(quiet.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return false;
        }
    }
    return true;
}
