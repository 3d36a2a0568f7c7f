// Ranking a filtered list: the radix sort against a stable sort, the first ranking, refining
// against ranking everything again, typing errors by list size, and random typing whose rows must
// always equal those of a full ranking.
#include "ui/controls/match/filter_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/text/fuzzy_match.h"
#include "ui/controls/match/ranking_support.h"

namespace {

using change = filter_ranking::change;

// Each size is sorted with mixed and with equal scores, in entry order and shuffled, and compared
// slot by slot with the standard library's result.
TEST(filter_ranking_sort, radix_sort_equals_a_stable_sort_by_score) {
    std::mt19937 random(ranking_test_seed(93));
    const auto by_score = [](const ranked_entry& a, const ranked_entry& b) { return a.score < b.score; };
    const auto by_entry = [](const ranked_entry& a, const ranked_entry& b) { return a.entry < b.entry; };
    for (size_t count : {0u, 1u, 2u, 255u, 256u, 5000u, 70000u}) {
        for (bool same_score : {false, true}) {
            std::vector<ranked_entry> slots(count);
            for (size_t i = 0; i < count; ++i) {
                // On average one slot in ten is a no_match, one has a score from 0 down to -2999
                // and one a score of 0, 1 or 2, which makes many ties; the rest spread from -1000
                // to 999.
                const int kind = int(random() % 10);
                const int32_t score = same_score  ? -7
                                      : kind == 0 ? no_match
                                      : kind == 1 ? -int32_t(random() % 3000)
                                      : kind == 2 ? int32_t(random() % 3)
                                                  : int32_t(random() % 2000) - 1000;
                slots[i] = {score, int32_t(i)};
            }
            // In entry order, as a full ranking sorts them, and scrambled, as a refinement does.
            for (bool in_entry_order : {true, false}) {
                SCOPED_TRACE(testing::Message() << count << (same_score ? " alike" : "")
                                                << (in_entry_order ? " in order" : " scrambled"));
                std::vector<ranked_entry> sorted = slots;
                if (!in_entry_order)
                    std::shuffle(sorted.begin(), sorted.end(), random);
                std::vector<ranked_entry> expected = sorted;
                // Sorting by entry first puts equal scores in entry order whatever order the slots
                // came in; the stable sort by score then keeps it.
                std::sort(expected.begin(), expected.end(), by_entry);
                std::stable_sort(expected.begin(), expected.end(), by_score);
                // The sort is lent a second buffer as long as the first; the result is read from
                // the first.
                std::vector<ranked_entry> scratch(count);
                radix_sort_ranked(sorted.data(), scratch.data(), count, in_entry_order);
                for (size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(sorted[i].score, expected[i].score) << "at " << i;
                    ASSERT_EQ(sorted[i].entry, expected[i].entry) << "at " << i;
                }
            }
        }
    }
}

class filter_ranking_test : public testing::Test {
protected:
    // The reference for refining: a fresh ranking, so nothing is carried over from earlier texts,
    // scored on the calling thread alone. refine sets the text and recalculate then ranks all
    // entries again.
    std::vector<std::pair<int32_t, int32_t>> recalculated(const std::vector<filter_entry>& entries,
                                                          const std::string& text) {
        filter_ranking full(entries);
        full.scheduler = nullptr;
        full.refine(text);
        full.recalculate();
        return rows_of(full);
    }
};

TEST_F(filter_ranking_test, a_new_ranking_and_a_blank_text_show_every_entry_in_order) {
    ranking_entries e({"src/b.cpp", "src/a.cpp", "readme", "src/Main.cpp"});
    filter_ranking r(e.entries);
    const std::vector<std::pair<int32_t, int32_t>> all = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    EXPECT_EQ(rows_of(r), all);
    // A blank text holds no words, so all scores stay 0, yet the changed text still counts as a
    // new ranking; the same text again does nothing.
    EXPECT_EQ(r.refine("   \t "), change::recalculated);
    EXPECT_EQ(rows_of(r), all);
    EXPECT_EQ(r.refine("   \t "), change::none);
}

TEST_F(filter_ranking_test, growing_text_refines_and_other_changes_rank_everything) {
    ranking_entries e({"src/a.cpp", "src/ab.cpp", "lib/ba.h", "docs/Abc.md", "b"});
    filter_ranking r(e.entries);
    // Only a text that extends the one before is refined: "a" to "ab", or "a" to "a b". Going back
    // from "ab" to "a", or from "a b" to "b", may bring back rows that were dropped, so everything
    // is ranked again.
    const struct {
        const char* text;
        change expected;
    } steps[] = {
        {"a", change::refined},      {"ab", change::refined},  {"ab", change::none},
        {"a", change::recalculated}, {"a b", change::refined}, {"b", change::recalculated},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(r.refine(step.text), step.expected);
        EXPECT_EQ(r.filter_text(), step.text);
        EXPECT_EQ(rows_of(r), recalculated(e.entries, step.text));
    }
}

TEST_F(filter_ranking_test, equal_scores_keep_entry_order) {
    ranking_entries e({"x/abc", "y/abc", "z/abc", "abc"});
    filter_ranking r(e.entries);
    r.refine("abc");
    const auto rows = rows_of(r);
    ASSERT_EQ(rows.size(), 4u);
    // Lower scores come first, and the abc without a directory scores lowest although it was added
    // last.
    EXPECT_EQ(rows[0].second, 3);
    // The three in directories score alike and keep their order.
    EXPECT_EQ(rows[1].first, rows[2].first);
    EXPECT_EQ(rows[1].second, 0);
    EXPECT_EQ(rows[2].second, 1);
    EXPECT_EQ(rows[3].second, 2);
}

TEST_F(filter_ranking_test, typing_errors_are_forgiven_only_up_to_9999_entries) {
    for (size_t count : {9999u, 10000u}) {
        std::vector<std::string> texts;
        texts.push_back("src/Main.cpp");
        // The fillers have no m, i, a or n, so only entry 0 can match. Counting from 1 makes the
        // list exactly count long.
        for (size_t i = 1; i < count; ++i)
            texts.push_back("zz/q" + std::to_string(i) + ".txt");
        ranking_entries e(texts);
        filter_ranking r(e.entries);
        r.refine("mian");
        const auto rows = rows_of(r);
        if (count == 9999) {
            ASSERT_EQ(rows.size(), 1u);
            // The score of main in this path, -281, plus 50 for reaching it through an
            // alternative.
            EXPECT_EQ(rows[0], std::make_pair(-231, 0));
        } else {
            EXPECT_TRUE(rows.empty());
        }
    }
}

// An entry the score limit of long words rejects for "abc" may be accepted for "abcd": typing on
// must not keep it hidden.
TEST_F(filter_ranking_test, an_entry_rejected_for_a_poor_long_word_returns_when_the_word_grows) {
    std::mt19937 random(ranking_test_seed(2026));
    ranking_entries e(random_paths(random, 3000));
    filter_ranking r(e.entries);
    r.scheduler = nullptr;
    const std::string word = "bcad";
    std::string text;
    // b, bc, bca and bcad are refined in turn; the limit first applies at three characters, so
    // rows dropped at bca must be found again at bcad.
    for (char c : word) {
        text += c;
        r.refine(text);
    }
    EXPECT_EQ(rows_of(r), recalculated(e.entries, text));
}

TEST_F(filter_ranking_test, random_typing_and_deleting_gives_the_rows_of_a_full_ranking) {
    const unsigned seed = ranking_test_seed(930);
    // Set CORVANE_TEST_SEED to replay another run.
    std::printf("random typing seed %u\n", seed);
    std::mt19937 random(seed);
    // Slash, dot, underscore, space and capitals are among the keys, so words split and separators
    // are matched along the way.
    const std::string letters = "abcdmsBM/._ ";
    for (int round = 0; round < 12; ++round) {
        ranking_entries e(random_paths(random, 400 + random() % 400));
        filter_ranking r(e.entries);
        std::string text;
        for (int key = 0; key < 40; ++key) {
            // About one key in four deletes, which sends the ranking back to a shorter text.
            if (!text.empty() && random() % 4 == 0)
                text.pop_back();
            else
                text += letters[random() % letters.size()];
            // The same ranking takes all 40 keys, so a mistake in what it carries over can still
            // show in a later comparison.
            r.refine(text);
            ASSERT_EQ(rows_of(r), recalculated(e.entries, text))
                << "seed " << seed << " round " << round << " text \"" << text << "\"";
        }
    }
}

TEST_F(filter_ranking_test, parallel_scoring_ranks_as_serial_scoring) {
    std::mt19937 random(ranking_test_seed(17));
    ranking_entries e(random_paths(random, 20000));
    filter_ranking parallel(e.entries);
    filter_ranking serial(e.entries);
    serial.scheduler = nullptr;
    // Each step up to abc can refine; ma, src/m and b do not extend the text before them and rank
    // all entries again.
    for (const char* text : {"a", "ab", "abc", "ma", "src/m", "b"}) {
        parallel.refine(text);
        serial.refine(text);
        ASSERT_EQ(rows_of(parallel), rows_of(serial)) << text;
    }
}

} // namespace
