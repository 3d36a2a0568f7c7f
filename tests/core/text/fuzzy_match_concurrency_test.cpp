// Scoring from several threads at once, as the ranking workers do: each call keeps its own state.
#include "core/text/fuzzy_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

// Scores random texts on one thread to get the expected answers, then on eight threads at once,
// and demands equal scores and position sets. Texts, costs and patterns are shared and only read,
// and each thread appends to its own result slot, so no lock is needed. The comparison waits until
// the threads are joined.
TEST(fuzzy_match_concurrency, threads_score_shared_texts_alike) {
    std::mt19937 random(7);
    const std::string letters = "abcdeABCDE./_";
    std::vector<std::string> texts(400);
    std::vector<std::vector<int8_t>> costs(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t n = 1 + random() % 60;
        for (size_t k = 0; k < n; ++k) {
            texts[i] += letters[random() % letters.size()];
            // Gives a cost from -60 to 59 and keeps one cost per text character, as the matcher
            // reads them side by side.
            costs[i].push_back(int8_t(int(random() % 120) - 60));
        }
    }
    const std::vector<std::u32string> patterns = {U"ab", U"a.b", U"cde", U"e", U"ABc/", U"dd_a"};
    const uint32_t flags[] = {0, fuzzy_fold_case, fuzzy_fold_case_strict | fuzzy_start_run_bonus};

    const auto score_all = [&](size_t pattern, std::vector<int32_t>& scores,
                               std::vector<match_position_set>& sets) {
        const std::u32string& p = patterns[pattern];
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string& t = texts[i];
            // The flags follow from the text's index, so a text meets the same flags in the
            // expected and the threaded run.
            const uint32_t f = flags[i % 3];
            match_position_set positions;
            scores.push_back(fuzzy_match_positions(p.data(), p.data() + p.size(), t.data(),
                                                   t.data() + t.size(), costs[i].data(), positions, f));
            sets.push_back(positions);
            scores.push_back(fuzzy_score(p.data(), p.data() + p.size(), t.data(), t.data() + t.size(),
                                         costs[i].data(), f));
        }
    };

    std::vector<std::vector<int32_t>> expected_scores(patterns.size());
    std::vector<std::vector<match_position_set>> expected_sets(patterns.size());
    for (size_t p = 0; p < patterns.size(); ++p)
        score_all(p, expected_scores[p], expected_sets[p]);

    const size_t thread_count = 8;
    // Sized before any thread starts, because growing the outer vector later would move slots that
    // threads are writing to.
    std::vector<std::vector<int32_t>> scores(thread_count);
    std::vector<std::vector<match_position_set>> sets(thread_count);
    std::vector<std::thread> threads;
    // The index is captured by value since the loop goes on changing it. With six patterns,
    // threads 6 and 7 repeat patterns 0 and 1.
    for (size_t t = 0; t < thread_count; ++t)
        threads.emplace_back([&, t] { score_all(t % patterns.size(), scores[t], sets[t]); });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < thread_count; ++t) {
        EXPECT_EQ(scores[t], expected_scores[t % patterns.size()]) << "thread " << t;
        EXPECT_TRUE(sets[t] == expected_sets[t % patterns.size()]) << "thread " << t;
    }
}
