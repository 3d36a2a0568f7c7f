// CI runs every benchmark once, with CORVANE_BENCH_SMOKE set, to see that it still runs to its end:
// the benchmarks that make large inputs make small ones then, in folders named for the size.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

inline bool smoke_run() {
    const char* set = std::getenv("CORVANE_BENCH_SMOKE");
    return set && *set && std::strcmp(set, "0") != 0;
}

// The size to make: `full`, or `smoke` in a smoke run.
inline size_t smoke_or(size_t smoke, size_t full) {
    return smoke_run() ? smoke : full;
}
