// The loading thread against the threads around it: cancels, questions asked while it loads, and
// the source that owns it.
#include "corvane/operations/graph/ancestry.h"
#include "corvane/operations/graph/graph_request.h"
#include "corvane/operations/graph/load_commit_graph_operation.h"
#include "corvane/operations/source/source_test_support.h"
#include "corvane/operations/support/loader_harness.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace test_support;

namespace {

// A chunk clock that stops the walk at its n-th reading until the test lets it go on.
struct paused_clock {
    // The count starts at 1, so with 100 the pause comes when fetch_add returns 99. The count only
    // grows, so the walk is held once and later readings pass straight through.
    int pause_at;
    std::atomic<int> readings{0};
    semaphore reached{0};
    semaphore go_on{0};

    // Called on the loading thread. The time returned stands still at 0.0, so no chunk falls due
    // by the clock and only the number of loaded commits can send one.
    double operator()() {
        if (readings.fetch_add(1) + 1 == pause_at) {
            reached.post();
            // Bounded, so that a test that stops early still lets the walk end.
            go_on.wait_for(10000);
        }
        return 0.0;
    }
};

} // namespace

TEST(load_commit_graph, cancel_mid_walk_delivers_nothing_more) {
    git_repository repository;
    make_linear_history(repository, 200);
    // The hundredth reading lies past the 50 loaded commits that send the first-screen chunk and
    // before the end of the 200, so a chunk is waiting while the walk is unfinished.
    paused_clock clock{100};
    // Captured by reference: the atomic inside cannot be copied, and the test has to post the same
    // semaphores the walk waits on. The clock is declared first so that it outlives the harness.
    loader_harness harness([&clock] { return clock(); });
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(clock.reached.wait_for(10000)) << "the walk did not reach the pause";
    // The first-screen chunk is queued already; cancelled before it runs, it is dropped.
    harness.loader.operation->cancel();
    clock.go_on.post();
    // Joined before the queue is run, so that anything the thread still posts is in the queue by
    // then and would show up in the deliveries.
    join_thread(harness.loader.thread);
    harness.runner.run_until_idle();
    EXPECT_TRUE(harness.deliveries.empty());
}

TEST(load_commit_graph, reachable_from_while_loading_and_after) {
    git_repository repository;
    make_linear_history(repository, 200);
    // "other" forks at main~150 and gets one commit of its own, so its tip is not an ancestor of
    // main.
    repository.git({"branch", "other", "main~150"});
    repository.git({"checkout", "-q", "other"});
    repository.git({"commit", "-q", "--allow-empty", "-m", "on other"});
    repository.git({"checkout", "-q", "main"});
    const auto id = [&](const std::string& revision) {
        const std::string hex = repository.git({"rev-parse", revision}).substr(0, 40);
        return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    };
    paused_clock clock{60};
    loader_harness harness([&clock] { return clock(); });
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(clock.reached.wait_for(10000)) << "the walk did not reach the pause";
    // At the sixtieth reading main~2 is loaded but the root, main~199, is not. The answer has to
    // be unknown, because a "no" given now would be wrong once the walk ends.
    EXPECT_EQ(reachable_from({id("main")}, id("main~199"), harness.graph), reachability_unknown);
    EXPECT_EQ(reachable_from({id("main")}, id("main~2"), harness.graph), reachable);
    clock.go_on.post();
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(reachable_from({id("main")}, id("main~199"), harness.graph), reachable);
    EXPECT_EQ(reachable_from({id("main")}, id("other"), harness.graph), not_reachable);
    // One start that reaches the commit is enough, even though main does not.
    EXPECT_EQ(reachable_from({id("other"), id("main")}, id("other"), harness.graph), reachable);
}

TEST(load_commit_graph, ancestry_questions_beside_the_running_loader) {
    git_repository repository;
    make_linear_history(repository, 3000);
    const auto id = [&](const std::string& revision) {
        const std::string hex = repository.git({"rev-parse", revision}).substr(0, 40);
        return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    };
    const ostrel::object_id tip = id("main");
    const ostrel::object_id oldest = id("main~2999");
    loader_harness harness;
    harness.request(harness.request_of(repository));
    commit_summary* tip_node = nullptr;
    int answers[3] = {0, 0, 0};
    while (harness.idle_count() == 0) {
        harness.runner.run_until_idle();
        const int answer = reachable_from({tip}, oldest, harness.graph);
        ASSERT_GE(answer, 0);
        ASSERT_LE(answer, 2);
        ++answers[answer];
        // The oldest commit is an ancestor of the tip, so until the walk gets there the only
        // honest answer is unknown.
        EXPECT_NE(answer, not_reachable);
        {
            // The loading thread changes the graph meanwhile, so each lookup takes the lock. The
            // braces release it before the counting below, which runs without it.
            mutex_lock hold(harness.graph.lock);
            tip_node = harness.graph.find_commit(tip);
        }
        commit_summary* oldest_node = nullptr;
        {
            mutex_lock hold(harness.graph.lock);
            oldest_node = harness.graph.find_commit(oldest);
        }
        if (tip_node && oldest_node && tip_node->is_loaded())
            count_ahead_behind(tip_node, oldest_node);
    }
    EXPECT_EQ(reachable_from({tip}, oldest, harness.graph), reachable);
    commit_summary* oldest_node = nullptr;
    {
        mutex_lock hold(harness.graph.lock);
        oldest_node = harness.graph.find_commit(oldest);
    }
    // With everything loaded the figures are exact: of 3000 commits in a line, all but the oldest
    // are ahead, and nothing is behind because the oldest is an ancestor of the tip.
    const ahead_behind counts = count_ahead_behind(tip_node, oldest_node);
    EXPECT_EQ(counts.ahead, 2999u);
    EXPECT_EQ(counts.behind, 0u);
}

TEST(load_commit_graph, through_the_repository_source) {
    git_repository repository;
    make_linear_history(repository, 12);
    // The tag sits on an ancestor of HEAD, so it adds no commit to the order expected from HEAD
    // alone.
    repository.git({"tag", "v1", "main~2"});
    commit_graph graph;
    std::vector<std::string> complete;
    int idle = 0;
    {
        // The graph, the list and the counter are declared outside this block because the
        // callbacks refer to them until the source is gone.
        source_harness source(repository);
        SP<load_commit_graph_repository_operation> loading = source.source->load_commit_graph(
            &graph,
            [&](bool, bool is_complete, std::vector<commit_summary*>&& commits) {
                if (is_complete)
                    complete = hex_ids(commits);
            },
            [&] { ++idle; });
        ASSERT_TRUE(loading);
        EXPECT_FALSE(source.source->load_commit_graph(&graph, nullptr, nullptr)) << "one loader per source";
        loading->set_request(commit_graph_request_of(source.rescan(1)));
        ASSERT_TRUE(pump_until(source.runner, [&] { return idle == 1; }));
        EXPECT_EQ(complete, git_date_order(repository, {"HEAD"}));
        // Left running: the source stops and joins the thread when it goes.
    }
    // Checked again after the source is destroyed: stopping the thread must not deliver a second
    // idle.
    EXPECT_EQ(idle, 1);
}
