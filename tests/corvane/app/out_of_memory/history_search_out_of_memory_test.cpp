// The history search running out of memory on its own thread: that search ends, complete with
// nothing more (once there is memory to say so), and the thread serves the next one.
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"
#include "corvane/app/out_of_memory/failing_allocation.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/filter_commit_graph_operation.h"
#include "corvane/operations/support/graph_builder.h"
#include "support/delivery_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using test_support::failing_allocations;

struct search_delivery {
    bool first_chunk = false;
    bool complete = false;
    std::vector<uint32_t> commits;
};

// Commits n..1 in a line, n the newest, all loaded; a search over them at a clock that stands
// still, so that every pass delivers once, when it completes.
class search_harness {
public:
    explicit search_harness(uint32_t n) {
        for (uint32_t i = n; i > 0; --i)
            build.commit(i, i > 1 ? std::vector<uint32_t>{i - 1} : std::vector<uint32_t>{}, i * 10);
        for (uint32_t i = n; i > 0; --i)
            newest_first.push_back(i);
    }
    ~search_harness() {
        if (filter.operation)
            filter.operation->cancel();
        join_thread(filter.thread);
    }

    void start(const std::string& query) {
        auto started = start_commit_graph_filter(
            &graph, query, {}, "",
            [this](std::string, bool first, bool complete, std::vector<commit_summary*>&& commits,
                   std::vector<filter_commit_data>&&) {
                deliveries.push_back({first, complete, build.numbers(commits)});
            },
            delivery, [this] { ended = true; }, [] { return 0.0; });
        ASSERT_TRUE(started.ok());
        filter = started.release_value();
    }
    void request() {
        filter_commit_graph_request request;
        request.head = test_support::numbered_id(newest_first.front());
        request.loader_idle = true;
        filter.operation->set_request(std::move(request));
    }
    bool wait_completed(size_t passes, int limit_ms = 20000) {
        return test_support::pump_until(
            runner,
            [&] {
                size_t complete = 0;
                for (const search_delivery& d : deliveries)
                    complete += d.complete;
                return complete >= passes;
            },
            limit_ms);
    }

    commit_graph graph;
    test_support::graph_builder build{graph};
    work_queue delivery;
    manual_queue_runner runner{delivery};
    std::vector<search_delivery> deliveries;
    std::vector<uint32_t> newest_first;
    std::atomic<bool> ended{false};
    commit_graph_filter filter;
};

TEST(history_search_out_of_memory, the_search_ends_without_results_and_the_next_one_finds_its_commits) {
    struct failure_case {
        const char* what;
        size_t at_least;
    };
    const failure_case cases[] = {
        // Neither the search nor telling the page can be allocated while it lasts.
        {"nothing can be allocated", 1},
        // The matches found grow past what can be had, far into the walk.
        {"the list of matches cannot grow", 4096},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        search_harness h(1000);
        {
            failing_allocations failing("filter_commit_graph", c.at_least);
            h.start("max-parents:1");
            h.request();
            // Whether the ending arrives while the memory is short is the search's affair.
            h.wait_completed(1, 200);
            EXPECT_GT(test_support::failed_allocations(), 0u);
        }
        ASSERT_TRUE(h.wait_completed(1)) << "the search never ended";
        ASSERT_EQ(h.deliveries.size(), 1u);
        EXPECT_TRUE(h.deliveries[0].first_chunk);
        EXPECT_TRUE(h.deliveries[0].commits.empty()) << "what the failed search built is dropped";

        h.request();
        ASSERT_TRUE(h.wait_completed(2));
        EXPECT_EQ(h.deliveries.back().commits, h.newest_first);
        EXPECT_TRUE(h.deliveries.back().first_chunk);
        EXPECT_FALSE(h.ended) << "the search thread must wait for the next request";
    }
}

} // namespace
