// The history search thread over graphs the test fills as a loader would, at its own pace, with
// the chunk clock in the test's hands.
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/filter_commit_graph_operation.h"
#include "corvane/operations/support/graph_builder.h"
#include "ostrel/attributes/attribute_store.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace test_support;

namespace {

struct search_delivery {
    bool first_chunk = false;
    bool complete = false;
    std::vector<uint32_t> commits;
    bool operator==(const search_delivery&) const = default;
};

std::ostream& operator<<(std::ostream& out, const search_delivery& d) {
    out << (d.complete ? "final" : "chunk") << (d.first_chunk ? "(first)" : "") << " [";
    for (uint32_t n : d.commits)
        out << n << ' ';
    return out << ']';
}

class search_harness {
public:
    ~search_harness() {
        if (filter.operation)
            filter.operation->cancel();
        join_thread(filter.thread);
    }

    void start(const std::string& query, uint32_t root = 0) {
        ostrel::object_id root_id;
        if (root)
            root_id = numbered_id(root);
        auto started = start_commit_graph_filter(
            &graph, query, root_id, "",
            [this](std::string, bool first, bool complete, std::vector<commit_summary*>&& commits,
                   std::vector<filter_commit_data>&&) {
                deliveries.push_back({first, complete, build.numbers(commits)});
            },
            delivery, [this] { ended = true; },
            [this] {
                ++clock_calls;
                return now.load();
            });
        ASSERT_TRUE(started.ok());
        filter = started.release_value();
    }

    // HEAD and the local branches (name, commit number).
    void request(uint32_t head, const std::vector<std::pair<std::string, uint32_t>>& branches = {},
                 bool loader_idle = false) {
        filter_commit_graph_request request;
        if (head)
            request.head = numbered_id(head);
        for (const auto& [name, n] : branches)
            request.local_branches.push_back({name, numbered_id(n)});
        request.loader_idle = loader_idle;
        filter.operation->set_request(std::move(request));
    }

    // Pumps the deliveries until the condition holds; false after ten seconds.
    bool pump_until(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limit) {
            runner.run_until_idle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool wait_deliveries(size_t count) {
        return pump_until([&] { return deliveries.size() >= count; });
    }
    // Waits until the search has read its clock again since `calls`.
    bool wait_clock_read(int calls) {
        return pump_until([&] { return clock_calls.load() > calls; });
    }

    commit_graph graph;
    graph_builder build{graph};
    work_queue delivery;
    manual_queue_runner runner{delivery};
    std::atomic<double> now{0};
    std::atomic<int> clock_calls{0};
    std::atomic<bool> ended{false};
    std::vector<search_delivery> deliveries;
    commit_graph_filter filter;
};

// Commits n..1 in a line, n the newest; only the first `loaded` of them (from n down) are loaded.
void linear(search_harness& h, uint32_t n, uint32_t loaded) {
    for (uint32_t i = n; i > n - loaded; --i)
        h.build.commit(i, i > 1 ? std::vector<uint32_t>{i - 1} : std::vector<uint32_t>{}, i * 10);
}

void load(search_harness& h, uint32_t i) {
    h.build.commit(i, i > 1 ? std::vector<uint32_t>{i - 1} : std::vector<uint32_t>{}, i * 10);
}

} // namespace

// Matches stream as the loader reaches older commits: the first chunk after half a second, then
// chunks at most every tenth of a second, each with only what is new.
TEST(filter_commit_graph, chunks_follow_the_clock_while_the_graph_loads) {
    search_harness h;
    linear(h, 9, 1);
    h.start("max-parents:1");
    int calls = h.clock_calls;
    h.request(9);
    ASSERT_TRUE(h.wait_clock_read(calls + 1)); // pass start and commit 9 matched at 0
    calls = h.clock_calls;                     // the search now waits for commit 8
    h.now = 0.6;
    load(h, 8); // matched at 0.6: the first chunk
    ASSERT_TRUE(h.wait_deliveries(1));
    // The delivery reaches the test before the search restarts its chunk clock: wait for that
    // read too, so that the next read counted below is commit 7's.
    ASSERT_TRUE(h.wait_clock_read(calls + 1));
    calls = h.clock_calls;
    h.now = 0.65;
    load(h, 7); // too soon for the next chunk
    ASSERT_TRUE(h.wait_clock_read(calls));
    h.now = 0.8;
    load(h, 6);
    ASSERT_TRUE(h.wait_deliveries(2));
    for (uint32_t i = 5; i >= 1; --i)
        load(h, i);
    ASSERT_TRUE(h.wait_deliveries(3));
    const std::vector<search_delivery> expected{
        {true, false, {9, 8}}, {false, false, {7, 6}}, {false, true, {5, 4, 3, 2, 1}}};
    EXPECT_EQ(h.deliveries, expected);
}

TEST(filter_commit_graph, an_empty_result_is_reported_after_half_a_second) {
    search_harness h;
    linear(h, 4, 1);
    h.start("min-parents:2");
    const int calls = h.clock_calls;
    h.request(4);
    ASSERT_TRUE(h.wait_clock_read(calls + 1));
    h.now = 0.6;
    load(h, 3);
    ASSERT_TRUE(h.wait_deliveries(1));
    load(h, 2);
    load(h, 1);
    ASSERT_TRUE(h.wait_deliveries(2));
    const std::vector<search_delivery> expected{{true, false, {}}, {false, true, {}}};
    EXPECT_EQ(h.deliveries, expected);
}

// Two refs on one commit, and two paths to the same ancestor: each commit is delivered once.
// A branch: term searches that branch's history alone.
TEST(filter_commit_graph, starts_and_branch_roots) {
    struct search_case {
        std::string query;
        uint32_t head;
        std::vector<std::pair<std::string, uint32_t>> branches;
        std::vector<uint32_t> expected;
    };
    const std::vector<search_case> cases{
        {"max-parents:5", 6, {{"main", 6}, {"topic", 4}}, {6, 5, 4, 3, 2, 1}},
        {"max-parents:5", 6, {{"main", 6}, {"also", 6}}, {6, 5, 4, 3, 2, 1}},
        {"branch:topic", 6, {{"main", 6}, {"topic", 4}}, {4, 3, 1}},
        {"branch:topic max-parents:1", 6, {{"main", 6}, {"topic", 4}}, {4, 3, 1}},
        // Not a local branch: the caller's root (none) stays, and nothing is searched.
        {"branch:nowhere", 6, {{"main", 6}}, {}},
    };
    for (const search_case& c : cases) {
        search_harness h;
        // 6 merges 5 and 4; 5 and 4 fork from 3... 4 -> 3 -> 1, 5 -> 2 -> 1.
        h.build.commit(1, {}, 10);
        h.build.commit(2, {1}, 20);
        h.build.commit(3, {1}, 30);
        h.build.commit(4, {3}, 40);
        h.build.commit(5, {2}, 50);
        h.build.commit(6, {5, 4}, 60);
        h.start(c.query);
        h.request(c.head, c.branches, true);
        ASSERT_TRUE(h.wait_deliveries(1)) << c.query;
        ASSERT_EQ(h.deliveries.size(), 1u) << c.query;
        EXPECT_EQ(h.deliveries[0], (search_delivery{true, true, c.expected})) << c.query;
    }
}

TEST(filter_commit_graph, a_file_term_without_a_root_searches_nothing) {
    log_capture log;
    search_harness h;
    linear(h, 3, 3);
    h.start("file:a.c");
    h.request(3, {}, true);
    ASSERT_TRUE(h.wait_deliveries(1));
    EXPECT_EQ(h.deliveries, (std::vector<search_delivery>{{true, true, {}}}));
    EXPECT_TRUE(log.contains("path_dependent query with no explicit root will always fail"));
}

// A request that arrives during a pass does not cut it short: the whole search runs again after
// the final delivery, over the new refs.
TEST(filter_commit_graph, a_request_during_a_pass_gives_a_second_pass) {
    search_harness h;
    linear(h, 3, 2);
    h.start("max-parents:1");
    const int calls = h.clock_calls;
    h.request(3);
    ASSERT_TRUE(h.wait_clock_read(calls + 1));
    h.build.commit(4, {3}, 40);
    h.request(4); // the first pass is still waiting for commit 1
    load(h, 1);
    ASSERT_TRUE(h.wait_deliveries(2));
    const std::vector<search_delivery> expected{{true, true, {3, 2, 1}}, {true, true, {4, 3, 2, 1}}};
    EXPECT_EQ(h.deliveries, expected);
}

TEST(filter_commit_graph, cancel_during_a_wait_ends_the_thread) {
    search_harness h;
    linear(h, 3, 1);
    h.start("max-parents:1");
    const int calls = h.clock_calls;
    h.request(3);
    ASSERT_TRUE(h.wait_clock_read(calls + 1));
    h.filter.operation->cancel();
    ASSERT_TRUE(h.pump_until([&] { return h.ended.load(); }));
    EXPECT_TRUE(h.deliveries.empty());
    EXPECT_EQ(h.build.node(3)->filter_mark, 0) << "marks are cleared on the way out";
}

// A from: commit no ref reaches is never loaded: once the loader is idle the search gives up on
// it and finishes, instead of waiting for ever (and freezing the next query's join).
TEST(filter_commit_graph, a_commit_the_idle_loader_never_loads_is_given_up) {
    const std::string unreachable = "file:a.c from:" + ostrel::to_hex(numbered_id(77));
    {
        search_harness h;
        linear(h, 2, 2);
        h.start(unreachable);
        h.request(2, {}, true);
        ASSERT_TRUE(h.wait_deliveries(1));
        EXPECT_EQ(h.deliveries, (std::vector<search_delivery>{{true, true, {}}}));
    }
    {
        search_harness h;
        linear(h, 2, 2);
        h.start(unreachable);
        h.request(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        h.runner.run_until_idle();
        EXPECT_TRUE(h.deliveries.empty()) << "the loader may still reach it";
        h.filter.operation->set_loader_idle();
        ASSERT_TRUE(h.wait_deliveries(1));
        EXPECT_EQ(h.deliveries, (std::vector<search_delivery>{{true, true, {}}}));
    }
}
