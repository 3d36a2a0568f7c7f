// The commit graph's loader running out of memory on its own thread: the walk ends, the tab still
// hears that the loader went idle (once there is memory to tell it), and the next request loads.
#include "corvane/app/out_of_memory/failing_allocation.h"
#include "corvane/operations/support/loader_harness.h"
#include "support/delivery_pump.h"

#include <gtest/gtest.h>

namespace {

using test_support::failing_allocations;

TEST(graph_loader_out_of_memory, a_walk_without_any_memory_still_ends_idle) {
    test_support::git_repository repository;
    test_support::make_linear_history(repository, 30);
    test_support::loader_harness harness;
    commit_graph_request first = harness.request_of(repository);
    {
        // Nothing of the loader's thread can be allocated: neither the walk nor telling the tab.
        failing_allocations none("load_commit_graph", 1);
        harness.request(std::move(first));
        // Whether idle arrives while nothing can be allocated is the loader's affair.
        test_support::pump_until(
            harness.runner, [&] { return harness.idle_count() > 0; }, 200);
        EXPECT_GT(test_support::failed_allocations(), 0u);
    }
    ASSERT_TRUE(harness.wait_idle(1)) << "the loader never went idle";

    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(2));
    EXPECT_EQ(harness.last_complete_ids(), test_support::git_date_order(repository, {"HEAD"}));
}

} // namespace
