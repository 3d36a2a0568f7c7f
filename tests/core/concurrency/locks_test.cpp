// Mutex recursion, semaphore counting and closing of owned descriptors.
#include "core/concurrency/locks.h"
#include "core/support/bounded_wait.h"
#include "core/system/handle.h"

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(mutex, the_holder_may_lock_again) {
    // A mutex that is not recursive deadlocks here, so the locking runs where the wait is bounded.
    EXPECT_TRUE(finishes_in_time([] {
        mutex m;
        mutex_lock outer(m);
        { mutex_lock inner(m); }
        m.lock();
        m.unlock();
    }));
}

TEST(semaphore, wait_for_counts_posts) {
    semaphore s(0);
    EXPECT_FALSE(s.wait_for(0));
    s.post();
    EXPECT_TRUE(s.wait_for(0));
    EXPECT_FALSE(s.wait_for(0));
    // Shared with the waiting thread, which a broken wait() would leave behind.
    auto two = std::make_shared<semaphore>(2);
    ASSERT_TRUE(finishes_in_time([two] { two->wait(); }));
    EXPECT_TRUE(two->wait_for(1));
    EXPECT_FALSE(two->wait_for(1)) << "times out";
}

TEST(spin_lock, lock_and_unlock) {
    spin_lock lock;
    EXPECT_FALSE(lock.is_locked());
    {
        spin_lock_guard hold(lock);
        EXPECT_TRUE(lock.is_locked());
    }
    EXPECT_FALSE(lock.is_locked());
}

TEST(handle, close_stores_invalid_and_ignores_invalid) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int read_end = fds[0];
    EXPECT_TRUE(close_handle(read_end));
    EXPECT_EQ(read_end, invalid_handle);
    EXPECT_TRUE(close_handle_if_valid(read_end));
    EXPECT_EQ(read_end, invalid_handle);
    int write_end = fds[1];
    EXPECT_TRUE(close_handle_if_valid(write_end));
    EXPECT_EQ(write_end, invalid_handle);
    int stale = fds[1];
    EXPECT_FALSE(close_handle(stale)) << "already closed";
    EXPECT_EQ(stale, invalid_handle);
}

} // namespace
