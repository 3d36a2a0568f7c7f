// Index sets: the worked cases, the degenerate calls that must leave a set alone, and a seeded random
// run against a plain std::set of indexes.
#include "core/containers/index_set.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ranges = std::vector<index_set::range>;

// Checks a set of indexes kept as a sorted list of half-open ranges, first on worked cases and
// then against a std::set under random operations. Worked cases compare the resulting ranges
// through describe, so a failure prints both sets. The random test applies each operation to the
// set and to the model, then compares them after every step. Ranges that overlap or touch are
// expected to be merged by the operations, so equal contents also mean equal range lists.
std::string describe(const index_set& s) {
    std::ostringstream out;
    out << "{";
    for (const index_set::range& r : s.ranges())
        out << "[" << r.begin << "," << r.end << ")";
    out << "}";
    return out.str();
}

// The constructor keeps the ranges as given, so a result that holds the right indexes but is cut
// differently still fails.
void expect_ranges(const index_set& s, const ranges& expected) {
    EXPECT_EQ(describe(s), describe(index_set(expected)));
}

TEST(index_set, add_range_inserts_merges_and_ignores_empty_ranges) {
    index_set s({{1, 2}, {8, 9}});
    s.add_range(3, 3);
    s.add_range(5, 4);
    expect_ranges(s, {{1, 2}, {8, 9}});
    s.add_range(4, 6);
    expect_ranges(s, {{1, 2}, {4, 6}, {8, 9}});
    // Touches [1, 2) at its end and [8, 9) at its start and covers [4, 6), so all of them become
    // one range.
    s.add_range(2, 8);
    expect_ranges(s, {{1, 9}});

    index_set touching({{2, 5}, {7, 9}});
    touching.add_range(5, 7);
    expect_ranges(touching, {{2, 9}});

    index_set appended({{0, 2}});
    appended.add_range(10, 12);
    expect_ranges(appended, {{0, 2}, {10, 12}});
}

TEST(index_set, remove_range_splits_trims_and_empties) {
    index_set s({{0, 10}});
    s.remove_range(3, 5);
    expect_ranges(s, {{0, 3}, {5, 10}});
    // Cuts across the gap: [0, 3) loses index 2, and [5, 10) loses 5 and 6.
    s.remove_range(2, 7);
    expect_ranges(s, {{0, 2}, {7, 10}});
    s.remove_range(0, 10);
    EXPECT_TRUE(s.empty());
}

TEST(index_set, find_count_and_count_in) {
    const index_set s({{0, 3}, {5, 10}});
    EXPECT_EQ(s.count(), 8u);
    // Of the indexes 2 to 5, only 2 and 5 are held; 3 and 4 fall in the gap.
    EXPECT_EQ(s.count_in(2, 6), 2u);
    EXPECT_EQ(s.count_in(3, 5), 0u);
    EXPECT_EQ(s.count_in(-5, 50), 8u);
    // Reversed bounds hold no index (their difference is negative).
    EXPECT_EQ(s.count_in(6, 2), 0u);
    EXPECT_EQ(s.count_in(7, 7), 0u);
    ASSERT_TRUE(s.find(7).has_value());
    EXPECT_EQ(*s.find(7), (index_set::range{5, 10}));
    EXPECT_FALSE(s.find(3).has_value());
    EXPECT_FALSE(s.find(10).has_value());
    EXPECT_TRUE(s.contains(0));
}

TEST(index_set, insert_indexes_moves_and_splits_ranges) {
    struct insert_case {
        ranges before;
        ranges after;
    };
    // Two indexes are inserted at 5. A range across 5 is split, since the new indexes are not in
    // the set: [3, 8) keeps [3, 5), and the rest moves to [7, 10). A range ending at 5 stays as it
    // is.
    const std::vector<insert_case> cases = {
        {{{3, 8}}, {{3, 5}, {7, 10}}},
        {{{5, 8}}, {{7, 10}}},
        {{{1, 5}}, {{1, 5}}},
        {{{0, 1}, {4, 6}, {9, 12}}, {{0, 1}, {4, 5}, {7, 8}, {11, 14}}},
    };
    for (const insert_case& c : cases) {
        index_set s(c.before);
        s.insert_indexes(5, 2);
        SCOPED_TRACE(describe(index_set(c.before)));
        expect_ranges(s, c.after);
    }
}

TEST(index_set, remove_indexes_moves_and_rejoins_ranges) {
    index_set spanning({{2, 10}});
    spanning.remove_indexes(4, 2);
    expect_ranges(spanning, {{2, 8}});

    // Removing 4 and 5 closes the gap: [6, 8) moves down to [4, 6), touches [2, 4) and must merge
    // with it.
    index_set around({{2, 4}, {6, 8}});
    around.remove_indexes(4, 2);
    expect_ranges(around, {{2, 6}});

    // Indexes 3 to 6 go, taking [4, 6) with them, and [9, 10) moves down by four.
    index_set inside({{1, 2}, {4, 6}, {9, 10}});
    inside.remove_indexes(3, 4);
    expect_ranges(inside, {{1, 2}, {5, 6}});
}

TEST(index_set, sets_compare_range_by_range) {
    EXPECT_TRUE(index_set({{1, 3}}).equals(index_set({{1, 3}})));
    EXPECT_TRUE(index_set({{1, 3}}).differs(index_set({{1, 4}})));
    // The same indexes, one list never normalised.
    EXPECT_TRUE(index_set({{1, 3}, {3, 5}}).differs(index_set({{1, 5}})));
}

// Without these guards the removal splits [2, 8) into [2, 5) and [5, 8), and the insertion does the
// same: a set holding the same rows would then compare different from its neighbour's.
TEST(index_set, empty_removal_and_insertion_leave_the_set_alone) {
    const index_set original({{2, 8}, {10, 12}});
    // Positions before, at the start of, inside and at the end of the first range, then inside the
    // second range and past both.
    for (int32_t at : {1, 2, 5, 8, 11, 20}) {
        SCOPED_TRACE("at " + std::to_string(at));
        index_set s = original;
        s.remove_range(at, at);
        s.remove_range(at + 1, at);
        s.insert_indexes(at, 0);
        s.insert_indexes(at, -3);
        s.remove_indexes(at, 0);
        s.remove_indexes(at, -3);
        EXPECT_TRUE(s.equals(original)) << describe(s);
    }
}

// Shifts that would carry an index past the largest one stop there instead of wrapping around to
// negative rows.
TEST(index_set, shifts_near_the_largest_index_keep_the_set_valid) {
    // Ends are exclusive, so the highest index a range can hold is top - 1.
    constexpr int32_t top = std::numeric_limits<int32_t>::max();

    index_set removed_to_the_end({{2, 8}, {10, 12}});
    // 5 + top does not fit in 32 bits. The removal has to act as one reaching to the end, leaving
    // only the indexes below 5.
    removed_to_the_end.remove_indexes(5, top);
    expect_ranges(removed_to_the_end, {{2, 5}});

    index_set removed_at_the_top({{top - 10, top - 5}, {top - 3, top}});
    removed_at_the_top.remove_indexes(top - 4, 100);
    expect_ranges(removed_at_the_top, {{top - 10, top - 5}});

    index_set pushed_out({{1, 3}, {top - 20, top - 15}, {top - 5, top}});
    // The last range would begin at top + 5 and is dropped whole, while the middle one lands
    // exactly at [top - 10, top - 5).
    pushed_out.insert_indexes(0, 10);
    expect_ranges(pushed_out, {{11, 13}, {top - 10, top - 5}});
    pushed_out.insert_indexes(5, top);
    expect_ranges(pushed_out, {});

    index_set split_at_the_top({{top - 4, top}});
    // The upper part, [top - 2, top), moves up by one and is cut at top, so one index is lost.
    split_at_the_top.insert_indexes(top - 2, 1);
    expect_ranges(split_at_the_top, {{top - 4, top - 2}, {top - 1, top}});
    split_at_the_top.insert_indexes(top - 3, 5);
    expect_ranges(split_at_the_top, {{top - 4, top - 3}});
}

// The model: the rows a selection holds, moved by hand.
void model_insert(std::set<int>& model, int at, int n) {
    // Building a new set keeps an index that has already moved from being met and moved again.
    std::set<int> moved;
    for (int i : model)
        moved.insert(i >= at && n > 0 ? i + n : i);
    model = moved;
}

void model_remove(std::set<int>& model, int at, int n) {
    if (n <= 0)
        return;
    std::set<int> moved;
    // Indexes from at to at + n - 1 match neither branch and so disappear.
    for (int i : model) {
        if (i < at)
            moved.insert(i);
        else if (i >= at + n)
            moved.insert(i - n);
    }
    model = moved;
}

// Adds one index at a time and relies on add_range to join neighbours, which gives the shortest
// list of ranges for the model's contents.
index_set normal_form(const std::set<int>& model) {
    index_set s;
    for (int i : model)
        s.add_range(i, i + 1);
    return s;
}

void expect_matches_model(const index_set& s, const std::set<int>& model) {
    const ranges& rs = s.ranges();
    for (size_t i = 0; i < rs.size(); ++i) {
        ASSERT_LT(rs[i].begin, rs[i].end) << describe(s);
        if (i > 0) {
            // Strictly less: ranges that merely touch should have been merged.
            ASSERT_LT(rs[i - 1].end, rs[i].begin) << describe(s);
        }
    }
    ASSERT_EQ(s.count(), model.size()) << describe(s);
    // The checks after each step see indexes from 0 to 69, so this window also covers positions
    // outside them on both sides.
    for (int i = -2; i < 90; ++i)
        ASSERT_EQ(s.contains(i), model.count(i) == 1) << "index " << i << " in " << describe(s);
    for (int b = 0; b < 80; b += 7) {
        const int e = b + 11;
        // The distance between the two lower bounds is the number of model indexes in [b, e).
        const uint64_t expected =
            static_cast<uint64_t>(std::distance(model.lower_bound(b), model.lower_bound(e)));
        ASSERT_EQ(s.count_in(b, e), expected) << "[" << b << "," << e << ") in " << describe(s);
    }
    ASSERT_TRUE(s.equals(normal_form(model))) << describe(s);
}

TEST(index_set, agrees_with_a_set_model_under_seeded_random_operations) {
    const unsigned seed = std::random_device{}();
    std::cout << "seed " << seed << "\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    for (int round = 0; round < 200; ++round) {
        index_set s;
        std::set<int> model;
        for (int step = 0; step < 60; ++step) {
            const int a = between(0, 60);
            // Mostly short ranges, some empty or reversed ones.
            const int b = a + between(-2, 12);
            switch (between(0, 3)) {
            case 0:
                s.add_range(a, b);
                for (int i = a; i < b; ++i)
                    model.insert(i);
                break;
            case 1:
                s.remove_range(a, b);
                for (int i = a; i < b; ++i)
                    model.erase(i);
                break;
            case 2:
                // The count is b - a, from -2 to 12, so insertions and removals of zero or fewer
                // indexes are tried as well.
                s.insert_indexes(a, b - a);
                model_insert(model, a, b - a);
                break;
            default:
                s.remove_indexes(a, b - a);
                model_remove(model, a, b - a);
                break;
            }
            // Keep the indexes within the window the checks look at.
            s.remove_range(70, 200);
            for (auto it = model.lower_bound(70); it != model.end();)
                it = model.erase(it);
            expect_matches_model(s, model);
            // A fatal assertion returns only from the helper, so the test has to stop itself at
            // the first mismatch.
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

} // namespace
