// Scoring a ranking on the scheduler's workers, checked under the thread sanitizer: every keystroke
// ranks as the calling thread alone ranks.
#include "ui/controls/match/filter_ranking.h"

#include <gtest/gtest.h>

#include <random>

#include "ui/controls/match/ranking_support.h"

TEST(filter_ranking_concurrency, workers_rank_as_one_thread_does) {
    std::mt19937 random(ranking_test_seed(5));
    ranking_entries e(random_paths(random, 6000));
    filter_ranking parallel(e.entries);
    filter_ranking serial(e.entries);
    serial.scheduler = nullptr;
    for (const char* text : {"s", "sr", "src", "src/m", "a", "ab", "b c", "cab"}) {
        parallel.refine(text);
        serial.refine(text);
        ASSERT_EQ(rows_of(parallel), rows_of(serial)) << text;
    }
}
