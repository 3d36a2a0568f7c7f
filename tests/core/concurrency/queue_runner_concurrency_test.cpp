// Runner threads: waking, ordering, naming and stopping with work still queued.
#include "core/concurrency/queue_runner.h"
#include "core/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts runs and destructions separately, so a test can tell an item that ran from one dropped
// unrun. The counters must outlive the queue, which may destroy items at its own end.
struct atomic_counted_item : work_item {
    atomic_counted_item(std::atomic<int>* runs, std::atomic<int>* destroyed)
        : runs(runs), destroyed(destroyed) {}
    ~atomic_counted_item() override { destroyed->fetch_add(1); }
    void run() override { runs->fetch_add(1); }
    std::atomic<int>* runs;
    std::atomic<int>* destroyed;
};

TEST(queue_runner_concurrency, runs_items_from_many_posters_in_each_posters_order) {
    work_queue queue;
    constexpr int posters = 4, per_poster = 2000;
    // Starts at -1 so that each poster's first item, i = 0, passes the check against i - 1.
    std::vector<int> last_seen(posters, -1);
    std::atomic<bool> out_of_order{false};
    semaphore all_done(0);
    std::atomic<int> remaining{posters * per_poster};
    // After what its items use: on a failed wait it stops before they go.
    thread_queue_runner runner(queue, "git_queue");
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < per_poster; ++i)
                queue.post([&, p, i] {
                    // Only the runner thread touches last_seen.
                    if (last_seen[p] != i - 1)
                        out_of_order = true;
                    last_seen[p] = i;
                    // fetch_sub returns the value before the subtraction, so 1 marks the last of
                    // the 8000 items and all_done is posted once.
                    if (remaining.fetch_sub(1) == 1)
                        all_done.post();
                });
        });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(acquired_in_time(all_done));
    // The runner thread has ended after this, so last_seen can be read here without a lock.
    runner.join();
    EXPECT_FALSE(out_of_order.load());
    for (int p = 0; p < posters; ++p)
        EXPECT_EQ(last_seen[p], per_poster - 1);
}

// An item the memory runs out under ends alone: the runner thread goes on with the next items,
// and a thread whose whole work runs out ends without ending the process.
TEST(queue_runner_concurrency, an_item_that_runs_out_of_memory_ends_alone) {
    work_queue queue;
    semaphore done(0);
    std::atomic<int> later{0};
    thread_queue_runner runner(queue, "read_queue");
    // The exception leaves run() on the runner thread. If it were not caught there, it would end
    // the whole process and the next item would never run.
    queue.post([] { throw std::bad_alloc(); });
    queue.post([&] {
        later.fetch_add(1);
        done.post();
    });
    ASSERT_TRUE(acquired_in_time(done));
    EXPECT_EQ(later.load(), 1);
    queue.post([&] { done.post(); });
    ASSERT_TRUE(acquired_in_time(done)) << "the runner still takes items";

    // The plus sign turns the captureless lambda into the plain function pointer that is passed
    // on. This time the exception leaves the thread's entry function itself, and the thread must
    // still be joinable.
    result<thread_handle> thread = create_thread(
        +[](void*) -> uint32_t { throw std::bad_alloc(); }, nullptr);
    ASSERT_TRUE(thread.ok());
    thread_handle handle = thread.release_value();
    EXPECT_TRUE(join_thread(handle));
}

TEST(queue_runner_concurrency, thread_carries_its_name) {
    work_queue queue;
    // Linux limits a thread name to 15 characters and a zero byte. "fetch_update_info" has 17, so
    // the last two are cut.
    char name[16] = {};
    semaphore done(0);
    thread_queue_runner runner(queue, "fetch_update_info");
    queue.post([&] {
        pthread_getname_np(pthread_self(), name, sizeof name);
        done.post();
    });
    ASSERT_TRUE(acquired_in_time(done));
    EXPECT_STREQ(name, "fetch_update_in");
}

TEST(queue_runner_concurrency, stop_runs_what_is_due_and_leaves_the_rest_for_the_queue) {
    // The clock moves only when told to and is not advanced here, so the item posted with 60000
    // never falls due.
    manual_tick_clock clock;
    std::atomic<int> runs{0}, destroyed{0};
    {
        work_queue queue(clock);
        {
            thread_queue_runner runner(queue, "read_queue");
            queue.post(new atomic_counted_item(&runs, &destroyed), 60000);
            queue.post(new atomic_counted_item(&runs, &destroyed));
            // Joining makes the runner do a last pass over what is due. The immediate item
            // therefore runs for certain, while the timed one stays queued.
            runner.join();
            EXPECT_FALSE(runner.running());
            EXPECT_EQ(runs.load(), 1) << "the immediate item ran in the last pass";
            EXPECT_EQ(queue.size(), 1u);
            // Posting after the runner stopped is allowed; the item just waits.
            queue.post(new atomic_counted_item(&runs, &destroyed));
        }
        // The destroyed runner must no longer be registered with the queue, or a later post would
        // reach a dead object.
        EXPECT_EQ(queue.runner(), nullptr);
        EXPECT_EQ(destroyed.load(), 1);
    }
    EXPECT_EQ(runs.load(), 1);
    // One item was destroyed after it ran; the timed one and the one posted after the stop go with
    // the queue, 1 + 2 = 3.
    EXPECT_EQ(destroyed.load(), 3) << "unrun items are destroyed with the queue";
}

TEST(queue_runner_concurrency, timed_item_runs_once_its_tick_has_come) {
    manual_tick_clock clock;
    work_queue queue(clock);
    std::atomic<bool> timed_ran{false};
    semaphore done(0);
    semaphore probe(0);
    thread_queue_runner runner(queue, "lex_queue");
    queue.post(
        [&] {
            timed_ran = true;
            done.post();
        },
        30);
    // Not due: a wake makes a pass that takes nothing.
    queue.post([&] { probe.post(); });
    // Once the probe has run, the runner has made a pass with the timed item in the queue, so the
    // check below is not merely too early.
    ASSERT_TRUE(acquired_in_time(probe));
    EXPECT_FALSE(timed_ran.load());
    clock.advance(30);
    // The empty item wakes the runner, which then looks at the queue again with the clock at tick
    // 30.
    queue.post([] {});
    ASSERT_TRUE(acquired_in_time(done));
    EXPECT_TRUE(timed_ran.load());
}

TEST(queue_runner_concurrency, destroying_a_stopped_runner_waits_for_its_thread) {
    std::atomic<int> runs{0}, destroyed{0};
    work_queue queue;
    {
        thread_queue_runner runner(queue, "io_compute");
        for (int i = 0; i < 100; ++i)
            queue.post(new atomic_counted_item(&runs, &destroyed));
        // Only asks the thread to stop. The end of the block destroys the runner, which must wait
        // for the thread, as the queue is read right after.
        runner.stop();
    }
    // How many items ran depends on timing, but each either ran or is still queued, so the two add
    // up to 100.
    EXPECT_EQ(runs.load() + int(queue.size()), 100);
    // Destroys the items that never ran; with those already destroyed after running, the count
    // must reach 100.
    queue.clear();
    EXPECT_EQ(destroyed.load(), 100);
}

} // namespace
