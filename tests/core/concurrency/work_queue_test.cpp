// Due order, the wake protocol and clearing, on a manual clock with passes made by hand.
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the order in which a work queue runs its items, when it signals its runner and what
// clearing does to items that have not run. The clock starts at 1000 and moves by hand, and a pass
// happens only when a test asks for one. Items made by the fixture's post append their name to
// ran, which thus records the order. The tests about clearing and missing runners build a local
// clock and queue, because they control when a queue or runner is destroyed.
struct queue_fixture : testing::Test {
    manual_tick_clock clock{1000};
    work_queue queue{clock};
    manual_queue_runner runner{queue};
    std::vector<std::string> ran;

    void post(const std::string& name, int32_t delay_ms) {
        queue.post([this, name] { ran.push_back(name); }, delay_ms);
    }
};

// Counts its destructions; never expected to run unless said so.
struct counted_item : work_item {
    // The counter belongs to the test and must outlive the item, since the destructor writes to
    // it.
    explicit counted_item(int* destroyed) : destroyed(destroyed) {}
    ~counted_item() override { ++*destroyed; }
    void run() override { ++runs; }
    int* destroyed;
    int runs = 0;
};

using work_queue_order = queue_fixture;

TEST_F(work_queue_order, immediate_items_run_first_in_posting_order) {
    post("timed 5", 5);
    post("now 1", 0);
    post("timed 1", 1);
    post("now 2", 0);
    // Both timed items, due at 1001 and 1005, are overdue before the pass, yet the immediate ones
    // still go first.
    clock.advance(10);
    post("now 3", 0);
    EXPECT_EQ(runner.run_pass(), 5u);
    EXPECT_EQ(ran, (std::vector<std::string>{"now 1", "now 2", "now 3", "timed 1", "timed 5"}));
    EXPECT_EQ(runner.next_due(), 0);
}

TEST_F(work_queue_order, timed_items_run_in_due_order_and_posting_order_within_a_tick) {
    post("a 20", 20);
    post("b 20", 20);
    post("c 5", 5);
    post("d 20", 20);
    post("e 30", 30);
    clock.advance(4);
    EXPECT_EQ(runner.run_pass(), 0u) << "nothing due yet";
    EXPECT_EQ(runner.next_due(), 1005);
    clock.advance(1);
    EXPECT_EQ(runner.run_pass(), 1u);
    EXPECT_EQ(runner.next_due(), 1020);
    // Reaches 1020, where the three items sharing that tick run in the order they were posted.
    clock.advance(15);
    EXPECT_EQ(runner.run_pass(), 3u);
    EXPECT_EQ(runner.next_due(), 1030);
    clock.advance(100);
    EXPECT_EQ(runner.run_pass(), 1u);
    EXPECT_EQ(runner.next_due(), 0) << "an emptied queue has nothing timed";
    EXPECT_EQ(ran, (std::vector<std::string>{"c 5", "a 20", "b 20", "d 20", "e 30"}));
}

TEST_F(work_queue_order, items_posted_by_an_item_wait_for_the_next_pass) {
    queue.post([this] {
        ran.push_back("outer");
        post("inner", 0);
    });
    post("second", 0);
    // Counts outer and second only. inner joined the queue while the pass was under way.
    EXPECT_EQ(runner.run_pass(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "second"}));
    EXPECT_EQ(runner.run_pass(), 1u);
    EXPECT_EQ(ran.back(), "inner");
    EXPECT_EQ(runner.run_pass(), 0u);
}

TEST_F(work_queue_order, all_post_forms_run_their_work) {
    int calls = 0;
    queue.post([](void* data) { ++*static_cast<int*>(data); }, &calls);
    queue.post([](void* data) { ++*static_cast<int*>(data); }, &calls, 3);
    auto owned = std::make_unique<int>(5);
    // A unique_ptr capture makes the callable move-only, so the queue has to take it without
    // copying.
    queue.post([p = std::move(owned), &calls] { calls += *p; });
    const auto copyable = [&calls] { calls += 100; };
    queue.post(copyable, 0);
    int destroyed = 0;
    auto* item = new counted_item(&destroyed);
    queue.post(item);
    queue.post(std::make_unique<counted_item>(&destroyed), 2);
    clock.advance(3);
    EXPECT_EQ(runner.run_until_idle(), 6u);
    // 1 + 1 from the two function pointers, 5 from the owned value and 100 from the copyable
    // callable. The counted items do not touch calls.
    EXPECT_EQ(calls, 107);
    EXPECT_EQ(destroyed, 2) << "items are destroyed after they ran";
}

TEST_F(work_queue_order, ten_posts_signal_once_and_one_pass_runs_them_all) {
    for (int i = 0; i < 10; ++i)
        post(std::to_string(i), 0);
    // The first post signals the runner. The other nine find a wake already pending and add none.
    EXPECT_EQ(runner.signals(), 1);
    EXPECT_EQ(runner.run_pass(), 10u);
    post("after the pass", 0);
    EXPECT_EQ(runner.signals(), 2) << "a pass resets the wake count";
}

TEST(work_queue, clear_destroys_unrun_items_and_allows_posting_from_destructors) {
    manual_tick_clock clock;
    int destroyed = 0;
    {
        work_queue queue(clock);
        queue.post(new counted_item(&destroyed));
        queue.post(new counted_item(&destroyed), 60000);
        // A destructor that posts to the queue being cleared.
        struct reposting : work_item {
            reposting(work_queue& q, int* destroyed) : queue(q), destroyed(destroyed) {}
            // Runs while the queue is destroying its items, so the queue must accept a post at
            // that moment.
            ~reposting() override { queue.post(new counted_item(destroyed)); }
            void run() override {}
            work_queue& queue;
            int* destroyed;
        };
        queue.post(new reposting(queue, &destroyed));
        queue.clear();
        // Only the two counted items are included. The reposting item does not count itself, and
        // the one it posted is still alive.
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(queue.size(), 1u) << "the item posted during clear stays queued";
        queue.clear();
        EXPECT_EQ(destroyed, 3);
        // Left in the queue on purpose: when the queue goes, this item's destructor posts one more
        // counted item, which brings the total from 3 to 4.
        queue.post(new reposting(queue, &destroyed));
    }
    EXPECT_EQ(destroyed, 4) << "the queue's destructor also takes what destructors posted";
}

TEST(work_queue, posting_without_a_runner_waits_for_one) {
    manual_tick_clock clock;
    work_queue queue(clock);
    int calls = 0;
    {
        manual_queue_runner gone(queue);
        EXPECT_EQ(queue.runner(), &gone);
    }
    EXPECT_EQ(queue.runner(), nullptr);
    queue.post([&calls] { ++calls; });
    manual_queue_runner runner(queue);
    // The item was posted before this runner existed, so it caused no signal here, but the first
    // pass still finds it.
    EXPECT_EQ(runner.signals(), 0);
    EXPECT_EQ(runner.run_pass(), 1u);
    EXPECT_EQ(calls, 1);
}

} // namespace
