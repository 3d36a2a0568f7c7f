// Timing single edits: wall and thread CPU microseconds, and the spread of many timings.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

inline double microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// CPU time of this thread: the machine may be shared, and wall time then counts other work.
inline double thread_cpu_microseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct spread {
    double mean = 0;
    double p99 = 0;
    double max = 0;
};

// All zero for no times (a run that never needed a slice, say).
inline spread spread_of(std::vector<double> times) {
    spread s;
    if (times.empty())
        return s;
    std::sort(times.begin(), times.end());
    for (double t : times)
        s.mean += t;
    s.mean /= double(times.size());
    s.p99 = times[size_t(double(times.size() - 1) * 0.99)];
    s.max = times.back();
    return s;
}
