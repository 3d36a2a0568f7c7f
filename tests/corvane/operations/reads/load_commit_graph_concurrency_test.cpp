// The loading thread against the threads around it: cancels, questions asked while it loads, the
// details readers beside rows that read and fill details, and the source that owns it.
#include "corvane/operations/graph/ancestry.h"
#include "corvane/operations/reads/graph_request.h"
#include "corvane/operations/reads/load_commit_graph_operation.h"
#include "corvane/operations/source/source_test_support.h"
#include "corvane/operations/support/loader_harness.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace test_support;

namespace {

// A chunk clock that stops the walk at its n-th reading until the test lets it go on.
struct paused_clock {
    int pause_at;
    std::atomic<int> readings{0};
    semaphore reached{0};
    semaphore go_on{0};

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
    paused_clock clock{100};
    loader_harness harness([&clock] { return clock(); });
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(clock.reached.wait_for(10000)) << "the walk did not reach the pause";
    // The first-screen chunk is queued already; cancelled before it runs, it is dropped.
    harness.loader.operation->cancel();
    clock.go_on.post();
    join_thread(harness.loader.thread);
    harness.runner.run_until_idle();
    EXPECT_TRUE(harness.deliveries.empty());
}

TEST(load_commit_graph, reachable_from_while_loading_and_after) {
    git_repository repository;
    make_linear_history(repository, 200);
    repository.git({"branch", "other", "main~150"});
    repository.git({"checkout", "-q", "other"});
    repository.git({"commit", "-q", "--allow-empty", "-m", "on other"});
    repository.git({"checkout", "-q", "main"});
    const auto id = [&](const std::string& revision) {
        const std::string hex = repository.git({"rev-parse", revision}).substr(0, 40);
        return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    };
    // Within the first screen, read from the objects without the graph's lock held: past it,
    // commits are placed in runs under the lock, clock readings among them.
    paused_clock clock{40};
    loader_harness harness([&clock] { return clock(); });
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(clock.reached.wait_for(10000)) << "the walk did not reach the pause";
    EXPECT_EQ(reachable_from({id("main")}, id("main~199"), harness.graph), reachability_unknown);
    EXPECT_EQ(reachable_from({id("main")}, id("main~2"), harness.graph), reachable);
    clock.go_on.post();
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(reachable_from({id("main")}, id("main~199"), harness.graph), reachable);
    EXPECT_EQ(reachable_from({id("main")}, id("other"), harness.graph), not_reachable);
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
        EXPECT_NE(answer, not_reachable);
        {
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
    const ahead_behind counts = count_ahead_behind(tip_node, oldest_node);
    EXPECT_EQ(counts.ahead, 2999u);
    EXPECT_EQ(counts.behind, 0u);
}

TEST(load_commit_graph, through_the_repository_source) {
    git_repository repository;
    make_linear_history(repository, 12);
    repository.git({"tag", "v1", "main~2"});
    commit_graph graph;
    std::vector<std::string> complete;
    int idle = 0;
    {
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
    EXPECT_EQ(idle, 1);
}

// Details a reader thread and the loader both reach are written by one of them only: the claim
// lets one caller through per node, whatever the number of threads racing for it.
TEST(load_commit_graph, one_claim_per_node_among_racing_threads) {
    commit_graph graph;
    std::vector<commit_summary*> nodes;
    {
        mutex_lock hold(graph.lock);
        for (uint32_t i = 1; i <= 2000; ++i) {
            ostrel::object_id id{};
            std::memcpy(id.bytes.data(), &i, sizeof i);
            nodes.push_back(graph.get_or_add_commit(id));
        }
    }
    constexpr int thread_count = 4;
    std::vector<std::vector<uint32_t>> won(thread_count);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < thread_count) {
            }
            for (uint32_t i = 0; i < nodes.size(); ++i) {
                if (!nodes[i]->claim_details())
                    continue;
                nodes[i]->author_time = t + 1;
                nodes[i]->publish_details();
                won[t].push_back(i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int> winners(nodes.size(), 0);
    for (int t = 0; t < thread_count; ++t) {
        for (uint32_t i : won[t]) {
            ++winners[i];
            EXPECT_EQ(nodes[i]->author_time, t + 1);
        }
    }
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(winners[i], 1) << i;
        EXPECT_TRUE(nodes[i]->has_details());
    }
    // Once published, a later fill keeps them: the structure still arrives.
    mutex_lock hold(graph.lock);
    commit_fields other;
    other.author_time = 99;
    other.commit_time = ostrel::pack_time(1600000000, 120);
    const ostrel::packed_time kept = nodes[0]->author_time;
    graph.fill_commit(nodes[0], other, nullptr, 0, nullptr);
    EXPECT_EQ(nodes[0]->author_time, kept);
    EXPECT_TRUE(nodes[0]->is_loaded());
    EXPECT_EQ(nodes[0]->commit_time, ostrel::pack_time(1600000000, 0));
    EXPECT_FALSE(graph.fill_details(nodes[1], "A", "a@example.com", 5, 60));
}

// With a commit-graph file the loader places commits from it while another thread reads them as
// the history table does and fills some as the commit reads for the visible rows do: each node
// keeps the one set of details written first, and a cancel meanwhile ends cleanly.
TEST(load_commit_graph, row_reads_beside_the_loader_and_a_cancel) {
    git_repository repository;
    make_linear_history(repository, 2000);
    repository.git({"commit-graph", "write", "--reachable"});
    const std::vector<std::string> order = git_date_order(repository, {"HEAD"});
    std::vector<ostrel::object_id> ids;
    for (const std::string& hex : order)
        ids.push_back(ostrel::object_id_from_hex(hex.data(), hex.data() + 40));
    for (const bool cancel_early : {false, true}) {
        SCOPED_TRACE(cancel_early ? "cancelled" : "to the end");
        loader_harness harness;
        harness.request(harness.request_of(repository));
        for (size_t round = 0; harness.idle_count() == 0; ++round) {
            harness.runner.run_until_idle();
            mutex_lock hold(harness.graph.lock);
            const size_t i = (round * 37) % ids.size();
            commit_summary* node = harness.graph.find_commit(ids[i]);
            if (!node)
                continue;
            if (node->has_details()) {
                EXPECT_LT(node->author, harness.graph.authors().size());
                EXPECT_STREQ(harness.graph.authors()[node->author].name, "C O Mitter");
            } else {
                harness.graph.fill_details(node, "C O Mitter", "c@example.com", 0, 0);
            }
        }
        if (cancel_early) {
            harness.loader.operation->cancel();
            join_thread(harness.loader.thread);
            continue;
        }
        mutex_lock hold(harness.graph.lock);
        for (const ostrel::object_id& id : ids) {
            const commit_summary* node = harness.graph.find_commit(id);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->is_loaded());
            EXPECT_NE(node->details(), commit_details_state::claimed);
            if (node->has_details())
                EXPECT_LT(node->author, harness.graph.authors().size());
        }
        EXPECT_EQ(harness.last_complete_ids(), order);
    }
}
