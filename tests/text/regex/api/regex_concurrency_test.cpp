// Concurrent compiles through the global context, and threads searching one set and one pattern,
// each with its own scratch.
#include "text/regex/api/fast_regex_set.h"
#include "text/regex/match/match_scratch.h"
#include "text/regex/program/fast_regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs four threads against shared regex state and counts wrong results in an atomic, which is
// read once the threads are joined. The first test has them compile at the same time through the
// global context, with patterns that recur within each thread on both compile paths. The second
// compiles a set and a single pattern before the threads start; the threads then only search them,
// each with its own scratch and group vectors.
TEST(regex_concurrency, compiles_from_many_threads_share_the_parse_cache) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 40; ++i) {
                fast_regex regex;
                const std::string pattern =
                    "(?:k" + std::to_string(i % 9) + "|t" + std::to_string(t) + ")+\\b";
                // The text for thread 1 is "a t1 ", so the match starts at 2, and the trailing
                // space gives \b its boundary. A failed compile is counted without trying the
                // match.
                if (!regex.compile(pattern, i % 2 == 0 ? 0 : regex_compile_direct) ||
                    regex.match("a t" + std::to_string(t) + " ") != 2) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

TEST(regex_concurrency, threads_search_one_set_with_their_own_scratch) {
    fast_regex_set set;
    // The position in this list is the number a search returns. The last pattern matches empty,
    // which exercises the stepping in the loop below.
    set.compile(nullptr, {{"\\b(?:if|else|while)\\b"}, {"([A-Za-z_]\\w*)(?=\\()"}, {"\\d+"}, {"(?=x)"}});
    fast_regex single;
    ASSERT_TRUE(single.compile("(\\w+)\\s*=", 0));
    const std::u32string line = U"while (count(x) = 12) if else";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // The scratch is written during a search, so it belongs to one thread; the set and the
            // single pattern are shared.
            match_scratch scratch;
            std::vector<regex_span32> groups;
            for (int i = 0; i < 200; ++i) {
                std::vector<std::string> tokens;
                const char32_t* p = line.data();
                const char32_t* end = line.data() + line.size();
                while (p < end) {
                    regex_span32 found{};
                    // p moves forward while the context start stays at the line's beginning, so \b
                    // can still see the character before p.
                    const int32_t winner =
                        set.search(p, end, line.data(), end, 0, &found, &groups, scratch, {});
                    if (winner < 0) {
                        break;
                    }
                    tokens.push_back(std::to_string(winner) + ":" +
                                     std::to_string(found.first - line.data()));
                    // An empty match would leave p where it is and loop forever, so it steps one
                    // character on. This happens at 13, where (?=x) matches.
                    p = found.second > found.first ? found.second : found.first + 1;
                }
                // "while" is not taken as a call name because a space precedes its parenthesis;
                // "count" at 7 is.
                const std::vector<std::string> expected = {"0:0", "1:7", "3:13", "2:18", "0:22", "0:25"};
                if (tokens != expected) {
                    ++failures;
                }
                std::vector<regex_span> single_groups;
                // Uses the scratch that has just served the set, so it must carry over between
                // different programs and between UTF-32 and UTF-8.
                if (!single.match_captures_in("a = 1", "a = 1", nullptr, &single_groups, scratch) ||
                    single_groups.size() != 1) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
