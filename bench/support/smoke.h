// CI runs every benchmark once, with CORVANE_BENCH_SMOKE set, to see that it still runs to its end:
// the benchmarks that make large inputs make small ones then, in folders named for the size.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

inline bool smoke_run() {
    const char* set = std::getenv("CORVANE_BENCH_SMOKE");
    return set && *set && std::strcmp(set, "0") != 0;
}

// A size or a count of iterations: `full`, or `smoke` in a smoke run.
inline int64_t smoke_or(int64_t smoke, int64_t full) {
    return smoke_run() ? smoke : full;
}
