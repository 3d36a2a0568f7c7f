#include "corvane/operations/graph/commit_ordering.h"

#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/support/graph_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using test_support::graph_builder;
using numbers = std::vector<uint32_t>;

namespace {

// Every commit of the order once, each before all of its parents.
void expect_children_first(const std::vector<commit_summary*>& order) {
    std::set<const commit_summary*> seen;
    for (const commit_summary* node : order) {
        EXPECT_TRUE(seen.insert(node).second) << "emitted twice";
        for (uint32_t i = 0; i < node->parent_count; ++i)
            EXPECT_EQ(seen.count(node->parent(i)), 0u) << "a parent came before its child";
    }
}

std::vector<commit_summary*> drain(commit_graph_ordering& ordering) {
    std::vector<commit_summary*> out;
    for (;;) {
        std::vector<commit_summary*> chunk = ordering.order();
        if (chunk.empty())
            return out;
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
}

} // namespace

TEST(commit_ordering, linear_history_is_newest_first_in_both_orders) {
    commit_graph graph;
    graph_builder build(graph);
    build.commit(1, {}, 10);
    build.commit(2, {1}, 20);
    commit_summary* tip = build.commit(3, {2}, 30);
    commits_by_time_ordering incremental({tip, tip});
    EXPECT_EQ(build.numbers(incremental.order()), (numbers{3, 2, 1}));
    EXPECT_TRUE(incremental.order().empty());
    EXPECT_EQ(build.numbers(order_commits_topologically({tip, tip})), (numbers{3, 2, 1}));
}

TEST(commit_ordering, branches_interleave_by_time_and_merges_precede_their_parents) {
    commit_graph graph;
    graph_builder build(graph);
    build.commit(1, {}, 10);
    build.commit(2, {1}, 20); // left
    build.commit(3, {1}, 30); // right
    build.commit(4, {2}, 40); // left
    build.commit(5, {3}, 90); // right, newer than the merge
    commit_summary* merge = build.commit(6, {4, 5}, 50);
    EXPECT_EQ(build.numbers(order_commits_topologically({merge})), (numbers{6, 5, 4, 3, 2, 1}));
    // A start that is an ancestor of another start waits for its descendants.
    EXPECT_EQ(build.numbers(order_commits_topologically({build.node(5), merge})),
              (numbers{6, 5, 4, 3, 2, 1}));
    // Unrelated tips interleave by time.
    commit_summary* tip4 = build.node(4);
    commit_summary* tip5 = build.node(5);
    EXPECT_EQ(build.numbers(order_commits_topologically({tip4, tip5})), (numbers{5, 4, 3, 2, 1}));
    commits_by_time_ordering incremental({tip4, tip5});
    EXPECT_EQ(build.numbers(drain(incremental)), (numbers{5, 4, 3, 2, 1}));
}

TEST(commit_ordering, parent_named_twice_is_released_by_both_links) {
    commit_graph graph;
    graph_builder build(graph);
    build.commit(1, {}, 10);
    build.commit(2, {1}, 20);
    commit_summary* odd = build.commit(3, {2, 2}, 30);
    EXPECT_EQ(build.numbers(order_commits_topologically({odd})), (numbers{3, 2, 1}));
    commits_by_time_ordering incremental({odd});
    EXPECT_EQ(build.numbers(drain(incremental)), (numbers{3, 2, 1}));
}

TEST(commit_ordering, incremental_order_stops_at_a_parent_still_loading) {
    commit_graph graph;
    graph_builder build(graph);
    commit_summary* unloaded = build.node(7);
    {
        commits_by_time_ordering none({unloaded});
        EXPECT_TRUE(none.order().empty());
    }
    build.commit(2, {1}, 20);
    commit_summary* tip = build.commit(3, {2}, 30);
    commit_summary* side = build.commit(4, {}, 5);
    commits_by_time_ordering incremental({tip, side});
    // 2's parent is still loading: the chunk ends with 2.
    EXPECT_EQ(build.numbers(incremental.order()), (numbers{3, 2}));
    EXPECT_EQ(build.numbers(incremental.order()), (numbers{4}));
    EXPECT_TRUE(incremental.order().empty());
    // The complete order places the unloaded node after its child, as the oldest commit.
    EXPECT_EQ(build.numbers(order_commits_topologically({tip, side})), (numbers{3, 2, 4, 1}));
}

TEST(commit_ordering, random_histories_keep_children_first_and_chunks_within_the_complete_order) {
    const unsigned seed = 2026;
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        commit_graph graph;
        graph_builder build(graph);
        const uint32_t count = 200;
        std::vector<commit_summary*> tips;
        for (uint32_t n = 1; n <= count; ++n) {
            std::vector<uint32_t> parents;
            const uint32_t parent_count = n == 1 ? 0 : 1 + random() % 3;
            for (uint32_t p = 0; p < parent_count; ++p)
                parents.push_back(1 + random() % (n - 1));
            // Times mostly grow with n, sometimes run backwards, sometimes tie.
            const int64_t seconds = n * 10 + static_cast<int64_t>(random() % 40) - 20;
            tips.push_back(build.commit(n, parents, seconds));
        }
        std::vector<commit_summary*> starts;
        for (int i = 0; i < 5; ++i)
            starts.push_back(tips[count - 1 - random() % 50]);
        const std::vector<commit_summary*> complete = order_commits_topologically(starts);
        expect_children_first(complete);
        std::vector<commit_summary*> chunks;
        {
            commits_by_time_ordering incremental(starts);
            chunks = drain(incremental);
            EXPECT_TRUE(incremental.order().empty());
        }
        std::set<commit_summary*> in_complete(complete.begin(), complete.end());
        std::set<commit_summary*> in_chunks(chunks.begin(), chunks.end());
        EXPECT_EQ(in_chunks.size(), chunks.size()) << "seed " << seed << " round " << round;
        EXPECT_EQ(in_chunks, in_complete) << "seed " << seed << " round " << round;
        // The orderings keep their marks in the nodes: gone once each is done, so the next
        // walk over the same nodes sees them fresh.
        {
            commits_by_time_ordering again(starts);
            EXPECT_EQ(drain(again), chunks) << "seed " << seed << " round " << round;
        }
        graph.for_each_commit([](const commit_summary* node) { EXPECT_EQ(node->order_scratch, 0u); });
        EXPECT_EQ(order_commits_topologically(starts), complete);
        if (HasFailure())
            return;
    }
}

// Ids make a cycle impossible, but a damaged store can fake one: the complete order places what
// it can, and leaves no mark behind for the next walk.
TEST(commit_ordering, a_faked_cycle_leaves_no_marks) {
    commit_graph graph;
    graph_builder build(graph);
    build.commit(1, {}, 10);
    build.commit(2, {1, 4}, 20);
    build.commit(3, {2}, 30);
    build.commit(4, {3}, 40);
    commit_summary* tip = build.commit(5, {2}, 50);
    commit_summary* other = build.commit(6, {1}, 60);
    const std::vector<commit_summary*> first = order_commits_topologically({tip, other});
    EXPECT_EQ(build.numbers(first), (numbers{6, 5}));
    graph.for_each_commit([](const commit_summary* node) { EXPECT_EQ(node->order_scratch, 0u); });
    EXPECT_EQ(order_commits_topologically({tip, other}), first);
}
