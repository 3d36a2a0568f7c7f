#include "corvane/operations/graph/ancestry.h"

#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/support/graph_builder.h"

#include <gtest/gtest.h>

using test_support::graph_builder;
using test_support::numbered_id;

TEST(ancestry, reachable_from_answers_yes_no_and_unknown) {
    commit_graph graph;
    graph_builder build(graph);
    build.commit(1, {}, 10);
    build.commit(2, {1}, 20);
    build.commit(3, {2}, 30); // main
    build.commit(4, {1}, 25); // other
    build.node(8);            // known, not loaded
    build.commit(9, {8}, 40); // loading: its parent is not loaded yet
    struct question {
        std::vector<uint32_t> from;
        uint32_t target;
        int expected;
    };
    const question cases[] = {
        {{3}, 3, reachable},
        {{3}, 1, reachable},
        {{3}, 4, not_reachable},
        {{3, 4}, 4, reachable},
        {{9}, 4, reachability_unknown},  // still loading
        {{77}, 1, reachability_unknown}, // not in the graph
        {{77, 3}, 1, reachable},         // found through another start
        {{77, 3}, 4, reachability_unknown},
        {{8}, 8, reachability_unknown}, // the target itself, not loaded
    };
    for (const question& q : cases) {
        std::vector<ostrel::object_id> from;
        for (uint32_t n : q.from)
            from.push_back(numbered_id(n));
        EXPECT_EQ(reachable_from(from, numbered_id(q.target), graph), q.expected) << "target " << q.target;
    }
    EXPECT_EQ(reachable_from({numbered_id(3)}, {}, graph), reachability_unknown);
    EXPECT_EQ(reachable_from({}, numbered_id(3), graph), not_reachable);
}

TEST(ancestry, ahead_behind_counts_only_what_is_not_common) {
    commit_graph graph;
    graph_builder build(graph);
    // 1 <- 2 <- 3 common; left 10..12 on 3, right 20..24 on 3; 4 and 5 two commits on 3.
    build.commit(1, {}, 10);
    build.commit(2, {1}, 20);
    build.commit(3, {2}, 30);
    build.commit(4, {3}, 40);
    build.commit(5, {4}, 50);
    build.commit(10, {3}, 41);
    build.commit(11, {10}, 43);
    build.commit(12, {11}, 45);
    build.commit(20, {3}, 42);
    build.commit(21, {20}, 44);
    build.commit(22, {21}, 46);
    build.commit(23, {22}, 48);
    build.commit(24, {23}, 49);
    // A merge of both sides: everything on them is behind the merge.
    build.commit(30, {12, 24}, 60);
    struct pair_case {
        uint32_t first, second;
        uint64_t ahead, behind;
    };
    const pair_case cases[] = {
        {5, 3, 2, 0},   {3, 5, 0, 2},   {12, 24, 3, 5}, {24, 12, 5, 3},
        {30, 12, 6, 0}, {12, 30, 0, 6}, {5, 1, 4, 0},
    };
    for (const pair_case& c : cases) {
        const ahead_behind counts = count_ahead_behind(build.node(c.first), build.node(c.second));
        EXPECT_EQ(counts.ahead, c.ahead) << c.first << " vs " << c.second;
        EXPECT_EQ(counts.behind, c.behind) << c.first << " vs " << c.second;
        EXPECT_EQ(counts.first, build.node(c.first));
        EXPECT_EQ(counts.second, build.node(c.second));
    }
}

TEST(ancestry, reachability_cache_keeps_definite_answers_and_asks_unknown_ones_again) {
    commit_graph graph;
    graph_builder build(graph);
    build.commit(1, {}, 10);
    build.commit(2, {1}, 20);
    build.commit(3, {2}, 30);
    build.node(8);            // known, not loaded
    build.commit(9, {8}, 40); // its parent is not loaded yet
    reachability_cache cache;
    EXPECT_EQ(cache.reachable_from(numbered_id(3), numbered_id(1), graph), reachable);
    EXPECT_EQ(cache.reachable_from(numbered_id(1), numbered_id(3), graph), not_reachable);
    EXPECT_EQ(cache.reachable_from(numbered_id(9), numbered_id(1), graph), reachability_unknown);
    // Once the missing parent loads, the same question gets the walk's new answer.
    build.commit(8, {2}, 25);
    EXPECT_EQ(cache.reachable_from(numbered_id(9), numbered_id(1), graph), reachable);
    EXPECT_EQ(cache.reachable_from(numbered_id(3), numbered_id(1), graph), reachable);

    // Another graph with the same ids is asked for itself, not answered from the first one's walks.
    commit_graph other;
    graph_builder build_other(other);
    build_other.commit(1, {}, 10);
    build_other.commit(3, {}, 30);
    EXPECT_EQ(cache.reachable_from(numbered_id(3), numbered_id(1), other), not_reachable);
    cache.clear();
    EXPECT_EQ(cache.reachable_from(numbered_id(3), numbered_id(1), graph), reachable);
}
