// Lexers on several threads compiling one pattern list share one program of our engine, built
// once under the pattern lock, and search it at once.
#include "text/regex/match/match_scratch.h"
#include "text/syntax/lexer/pattern_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(pattern_set_concurrency, threads_compiling_one_list_share_one_program) {
    const std::vector<pattern_entry> list = {
        {"concurrent-[a-z]+", 0, -1}, {"(\\d)\\1", 0, -1}, {"[0-9]+", 1, -1}};
    const uint64_t builds = pattern_set_statistics().own_builds;
    constexpr int thread_count = 4;
    std::vector<const own_regex_set*> programs(thread_count, nullptr);
    std::atomic<int> wrong{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            pattern_caches caches;
            pattern_set set;
            ++ready;
            while (ready.load() < thread_count) {
            }
            set.compile(list, false, caches);
            programs[size_t(t)] = set.own().get();
            match_scratch scratch;
            const std::u32string line = U"x 12 33 concurrent-abc";
            // A new generation each time keeps a set from answering out of the previous search's
            // results.
            for (uint32_t generation = 1; generation <= 50; ++generation) {
                regex_span32 found{};
                const int32_t winner =
                    set.search(scratch, generation, line.data(), line.data() + line.size(), line.data(),
                               line.data() + line.size(), &found, nullptr, {}, nullptr);
                // "[0-9]+" finds "12" at 2, ahead of "33" at 5 and the word at 8, so index 2 must
                // win.
                if (winner != 2 || found.first != line.data() + 2)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(pattern_set_statistics().own_builds, builds + 1);
    for (const own_regex_set* program : programs)
        EXPECT_EQ(program, programs[0]);
}

} // namespace
