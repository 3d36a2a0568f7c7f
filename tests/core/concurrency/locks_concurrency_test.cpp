// Mutual exclusion and wake-ups of the program's locks under real threads.
#include "core/concurrency/locks.h"
#include "core/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The counters are plain longs, so two threads inside the same lock would lose increments. Four
// threads of 20000 rounds must give exactly 80000 for each lock.
TEST(locks_concurrency, mutex_and_spin_lock_exclude_each_other) {
    mutex m;
    spin_lock s;
    long guarded_by_mutex = 0, guarded_by_spin = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                {
                    mutex_lock hold(m);
                    // A second lock by the holder. Releasing it must not let other threads in
                    // while the outer one is held.
                    mutex_lock again(m);
                    ++guarded_by_mutex;
                }
                spin_lock_guard hold(s);
                ++guarded_by_spin;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(guarded_by_mutex, 80000);
    EXPECT_EQ(guarded_by_spin, 80000);
}

TEST(locks_concurrency, semaphore_wakes_a_waiting_thread_per_post) {
    semaphore s(0);
    semaphore done(0);
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t)
        waiters.emplace_back([&] {
            s.wait();
            done.post();
        });
    for (int t = 0; t < 3; ++t)
        s.post();
    // Each waiter posts done only after its own wait returns, so three acquires prove that three
    // posts woke three threads.
    for (int t = 0; t < 3; ++t)
        ASSERT_TRUE(acquired_in_time(done));
    for (auto& t : waiters)
        t.join();
    // Three posts met three waits, so nothing may be left over.
    EXPECT_FALSE(s.wait_for(0));
}

} // namespace
