// Seeds for randomised tests: CORVANE_TEST_SEED repeats a run, otherwise a fresh one is printed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

inline uint32_t test_seed(const char* name) {
    const char* fixed = std::getenv("CORVANE_TEST_SEED");
    const uint32_t seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("%s seed %u (CORVANE_TEST_SEED repeats it)\n", name, seed);
    return seed;
}
