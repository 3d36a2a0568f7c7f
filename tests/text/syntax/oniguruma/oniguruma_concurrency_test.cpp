// Compiles on several threads at once go through the wrapper's lock; searches share compiled
// expressions without one.
#include "text/syntax/oniguruma/oniguruma_regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(oniguruma_concurrency, threads_compile_and_search_at_once) {
    oniguruma::regex shared;
    oniguruma::regex::compile(shared, R"((\w)\1)", 0);
    // The only doubled letter is the "cc" at offsets 2 and 3, so the shared pattern has to match
    // from 2.
    const std::u32string subject = U"abccd";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                oniguruma::regex own;
                // The number pair makes each pattern distinct. Its first branch needs text such as
                // "x0_7x0_7", which the subject lacks, so [a-z]+ takes all five letters and the
                // match ends at 5.
                const std::string pattern =
                    "(x" + std::to_string(t) + "_" + std::to_string(i) + ")\\1|[a-z]+";
                oniguruma::regex::compile(own, pattern, i & 1);
                // The copy refers to the same compiled expression as `shared`, so all the threads
                // search one object at once.
                oniguruma::regex copy = shared;
                oniguruma::match_data match;
                const char32_t* begin = subject.data();
                const char32_t* end = begin + subject.size();
                if (!oniguruma::regex::search(begin, end, begin, end, match, copy) ||
                    match.group_begin(0) != 2)
                    ++failures;
                if (!oniguruma::regex::search(begin, end, begin, end, match, own) || match.group_end(0) != 5)
                    ++failures;
                // An anchored match succeeds at offset 2, on "cc", and must fail at 0, where "ab"
                // is not a doubled letter.
                if (!oniguruma::regex::match(begin + 2, begin, end, copy) ||
                    oniguruma::regex::match(begin, begin, end, copy))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
