// Stress of the task scheduler under many threads: loops, stealing, and spawns from non-workers.
#include "core/concurrency/parallel_for.h"
#include "core/concurrency/task_deque.h"
#include "core/concurrency/task_scheduler.h"
#include "core/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

// Stress tests that drive parallel loops, a work-stealing deque and spawned tasks from several
// threads and check that each element or task is handled exactly once. The loop and spawn tests
// share the scheduler from global_task_scheduler(), while the deque test builds a deque of its own
// with the test thread as owner. Results go either into a slot that one thread writes or into an
// atomic. They are checked after parallel_for has returned, after the threads are joined, or after
// a semaphore wait for each task.
TEST(parallel_for_concurrency, sums_a_million_elements) {
    task_scheduler& scheduler = global_task_scheduler();
    std::vector<uint32_t> values(1000000);
    std::iota(values.begin(), values.end(), 1u);
    std::vector<uint64_t> squares(values.size());
    // Each index writes its own slot, so the plain vector needs no atomics. Widening before the
    // multiplication matters: the largest value squared is 10^12, beyond 32 bits.
    auto body = [&](size_t i) { squares[i] = uint64_t{values[i]} * values[i]; };
    parallel_for(scheduler, size_t{0}, values.size(), body);
    const uint64_t n = values.size();
    // values[i] is i + 1, so this is the sum of the first n squares. For n = 1000000 the product
    // before the division is about 2 * 10^18, which still fits in 64 bits.
    EXPECT_EQ(std::accumulate(squares.begin(), squares.end(), uint64_t{0}), n * (n + 1) * (2 * n + 1) / 6);

    // An atomic sum straight from the body, over pointers.
    std::atomic<uint64_t> sum{0};
    // Relaxed order is enough because only the total matters, and it is read after the loop has
    // returned.
    auto add = [&](const uint32_t* value) { sum.fetch_add(*value, std::memory_order_relaxed); };
    parallel_for(scheduler, values.data(), values.data() + values.size(), add);
    EXPECT_EQ(sum.load(), n * (n + 1) / 2);
}

TEST(parallel_for_concurrency, many_loops_of_random_sizes_including_nested_ones) {
    task_scheduler& scheduler = global_task_scheduler();
    const uint32_t seed = std::random_device{}();
    // The seed differs on each run, so it is printed to let a failing sequence of sizes be
    // repeated.
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
        // Gives 0 to 4999, so an empty loop is among the possible sizes.
        const size_t count = random() % 5000;
        std::vector<std::atomic<int>> visits(count);
        auto body = [&](size_t i) {
            visits[i].fetch_add(1, std::memory_order_relaxed);
            // True for elements 0, 1000, 2000, 3000 and 4000 at the most, so a round starts no
            // more than five inner loops.
            if (i % 1000 == 0) {
                // The inner vector and body live on this call's stack, which relies on
                // parallel_for returning only when the whole inner range is done.
                std::vector<int> inner(300);
                auto inner_body = [&](size_t j) { inner[j] = static_cast<int>(j); };
                parallel_for(scheduler, size_t{0}, inner.size(), inner_body);
                for (size_t j = 0; j < inner.size(); ++j)
                    ASSERT_EQ(inner[j], static_cast<int>(j));
            }
        };
        parallel_for(scheduler, size_t{0}, count, body);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(visits[i].load(), 1) << "seed " << seed << " round " << round << " element " << i;
    }
}

// The deque test never runs these tasks. It uses their addresses and counts how often each one is
// handed out, atomically because the owner and a thief could both receive the same task.
struct counted_task final : runnable_task {
    std::atomic<int> taken{0};
    void destroy(bool) override {}
    void run(task_scheduler&) override {}
};

TEST(parallel_for_concurrency, threads_outside_the_scheduler_run_loops_at_the_same_time) {
    // Each thread borrows the calling seat in turn: none may share it with another, none may fail.
    task_scheduler& scheduler = global_task_scheduler();
    std::vector<std::thread> threads;
    std::vector<uint64_t> sums(4, 0);
    // t is captured by value since the loop goes on changing it while the threads run. Each thread
    // then adds only to its own element of sums.
    for (size_t t = 0; t < sums.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                std::vector<uint64_t> values(5000, t + 1);
                std::atomic<uint64_t> sum{0};
                auto add = [&](size_t i) { sum.fetch_add(values[i], std::memory_order_relaxed); };
                parallel_for(scheduler, size_t{0}, values.size(), add);
                sums[t] += sum.load();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Each thread sums 5000 copies of t + 1 in each of 20 rounds: 100000 for thread 0 and 400000
    // for thread 3.
    for (size_t t = 0; t < sums.size(); ++t)
        EXPECT_EQ(sums[t], 20u * 5000u * (t + 1));
}

TEST(parallel_for_concurrency, trying_a_loop_while_the_seat_is_taken_leaves_it_to_the_caller) {
    task_scheduler& scheduler = global_task_scheduler();
    std::atomic<bool> inside{false}, release{false};
    auto hold = [&](size_t) {
        inside.store(true);
        while (!release.load())
            std::this_thread::yield();
    };
    std::thread holder([&] { parallel_for(scheduler, size_t{0}, size_t{1}, hold); });
    // The second thread must not try before the holder is inside its body, or it could find the
    // seat free.
    while (!inside.load())
        std::this_thread::yield();
    std::atomic<int> runs{0};
    auto count = [&](size_t) { runs.fetch_add(1); };
    auto* root = root_parallel_for_task<size_t, decltype(count), 1>::create(0, 3, &count);
    // After a false return the root has not been run and still belongs to the caller, which
    // therefore destroys it.
    std::thread other([&] {
        EXPECT_FALSE(scheduler.try_run_and_wait(root));
        root->destroy(true);
    });
    // Joining before release is set makes sure the refusal happened while the holder was still in
    // its loop.
    other.join();
    EXPECT_EQ(runs.load(), 0);
    // Must come before the join, since the holder spins in its body until it sees this flag.
    release.store(true);
    holder.join();
    // Free again, the same call runs the loop.
    auto* again = root_parallel_for_task<size_t, decltype(count), 1>::create(0, 3, &count);
    std::thread later([&] { EXPECT_TRUE(scheduler.try_run_and_wait(again)); });
    later.join();
    EXPECT_EQ(runs.load(), 3);
}

TEST(task_deque_concurrency, every_task_is_taken_exactly_once_by_owner_or_thief) {
    const uint32_t seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    task_deque deque;
    // More than one ring's worth, so that thieves also read across growth.
    std::vector<counted_task> tasks(20000);
    std::atomic<bool> owner_done{false};
    std::atomic<size_t> taken_count{0};
    auto take = [&](runnable_task* task) {
        static_cast<counted_task*>(task)->taken.fetch_add(1);
        taken_count.fetch_add(1);
    };
    std::vector<std::thread> thieves;
    for (int t = 0; t < 3; ++t)
        thieves.emplace_back([&] {
            // An empty steal does not end a thief: the owner may still push, or another thread may
            // have taken a task without having counted it yet. The loop stops once the owner is
            // done and the total has reached the number of tasks.
            while (!owner_done.load() || taken_count.load() < tasks.size())
                if (runnable_task* task = deque.steal())
                    take(task);
        });
    std::mt19937 random(seed);
    size_t next = 0;
    while (next < tasks.size()) {
        // Bursts of pushes, then a few pops, so that the last task is often contested.
        const size_t burst = std::min<size_t>(random() % 8 + 1, tasks.size() - next);
        for (size_t i = 0; i < burst; ++i)
            deque.push(&tasks[next++]);
        // Zero to nine pops follow a burst of one to eight pushes, so the deque is often drained.
        // A pop that finds nothing just uses up one turn.
        for (size_t pops = random() % 10; pops > 0; --pops)
            if (runnable_task* task = deque.pop())
                take(task);
    }
    // Only this thread pushes, so once its pushes are over, a null pop means that nothing is left
    // for it to take.
    while (runnable_task* task = deque.pop())
        take(task);
    owner_done.store(true);
    for (std::thread& thief : thieves)
        thief.join();
    for (size_t i = 0; i < tasks.size(); ++i)
        ASSERT_EQ(tasks[i].taken.load(), 1) << "seed " << seed << " task " << i;
}

// The run is counted before the semaphore is posted, so a waiter that has acquired once per task
// sees the full count. destroy does nothing because the tasks belong to the vector in
// shared_state.
struct counting_task final : runnable_task {
    std::atomic<int>* runs = nullptr;
    semaphore* finished = nullptr;
    void destroy(bool) override {}
    void run(task_scheduler&) override {
        runs->fetch_add(1);
        finished->post();
    }
};

TEST(task_scheduler_concurrency, spawns_from_threads_without_worker_identity_all_run) {
    task_scheduler& scheduler = global_task_scheduler();
    constexpr int threads = 4;
    constexpr int per_thread = 500;
    // What the tasks use is on the heap: after a failed wait a worker may still run one, so it is
    // then left behind instead of going with the stack.
    struct shared_state {
        std::atomic<int> runs{0};
        semaphore finished{0};
        std::vector<counting_task> tasks;
    };
    auto state = std::make_unique<shared_state>();
    // Sized once before any task is spawned: the scheduler is given pointers to the elements, so
    // the vector must not reallocate afterwards.
    state->tasks.resize(threads * per_thread);
    std::atomic<int>& runs = state->runs;
    semaphore& finished = state->finished;
    std::vector<counting_task>& tasks = state->tasks;
    for (counting_task& task : tasks) {
        task.runs = &runs;
        task.finished = &finished;
    }
    std::vector<std::thread> spawners;
    for (int t = 0; t < threads; ++t)
        spawners.emplace_back([&, t] {
            // Each thread spawns its own slice of 500 tasks: thread 2 takes indexes 1000 to 1499.
            for (int i = 0; i < per_thread; ++i)
                scheduler.spawn(&tasks[t * per_thread + i]);
        });
    for (std::thread& spawner : spawners)
        spawner.join();
    for (size_t i = 0; i < tasks.size(); ++i) {
        const bool ran = acquired_in_time(finished);
        // Must precede the assertion, which returns from the test on failure and would destroy the
        // state on the way out.
        if (!ran)
            (void)state.release();
        ASSERT_TRUE(ran);
    }
    EXPECT_EQ(runs.load(), threads * per_thread);
}

} // namespace
