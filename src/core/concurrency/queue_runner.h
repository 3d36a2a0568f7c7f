// Runners that drain a work queue: the wake protocol, a thread of its own, or passes on demand.
#pragma once

#include "core/concurrency/locks.h"
#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"

#include <atomic>
#include <cstdint>

// The wake protocol shared by every runner: a post wakes the runner's thread at most once until
// that thread begins its next pass, and a pass resets the count before it takes the items, so no
// post is ever missed. Registers itself with the queue for its lifetime.
class basic_queue_runner : public work_queue_runner {
public:
    explicit basic_queue_runner(work_queue& queue);
    basic_queue_runner(const basic_queue_runner&) = delete;
    basic_queue_runner& operator=(const basic_queue_runner&) = delete;
    ~basic_queue_runner() override;

    void wake() final;

    work_queue& queue() const { return queue_; }
    bool running() const { return running_.load(std::memory_order_acquire); }

protected:
    // Tells the thread to make a pass; called by wake() only when it has not been told since its
    // last pass. The default releases the wake semaphore; a runner whose thread waits elsewhere
    // (an event loop) signals there instead.
    virtual void signal();
    // Waits for a signal on the semaphore, at most until next_due (at least 1 ms when it has
    // passed); without a time-out when next_due is 0.
    void wait_for_signal(int64_t next_due);
    // One pass, on the runner's thread: resets the wake count, reads the running flag, takes the
    // due items and runs each, destroying it after it ran. Returns the running flag as read
    // before the items were taken; next_due receives the earliest tick left (0: none), ran the
    // number of items run.
    bool run_pass(int64_t& next_due, size_t* ran = nullptr);
    // Clears the running flag; true when it was set.
    bool clear_running() { return running_.exchange(false, std::memory_order_acq_rel); }

    semaphore wake_semaphore_{0};

private:
    work_queue& queue_;
    std::atomic<int32_t> pending_{0};
    std::atomic<bool> running_{true};
};

// Owns a named thread that drains the queue until stopped. Stopping lets the thread finish one
// last pass: what is due then runs; what is not yet due stays in the queue.
class thread_queue_runner : public basic_queue_runner {
public:
    // The name must have static lifetime. Throws std::system_error when the thread cannot be
    // started (resource exhaustion).
    thread_queue_runner(work_queue& queue, const char* name);
    // Joins the thread when nobody did.
    ~thread_queue_runner() override;

    void stop();
    // stop(), then waits for the thread to end.
    void join();

private:
    static uint32_t thread_main(void* runner);

    const char* name_;
    thread_handle thread_;
};

// Makes passes only when asked, on the asking thread: for tests and for loops that drain a queue
// themselves. Counts the signals the wake protocol sent.
class manual_queue_runner : public basic_queue_runner {
public:
    explicit manual_queue_runner(work_queue& queue) : basic_queue_runner(queue) {}

    // One pass; returns the number of items it ran. Items posted meanwhile wait for the next.
    size_t run_pass();
    // Passes until a pass finds nothing due.
    size_t run_until_idle();
    // The earliest tick still queued after the last pass (0: none timed).
    int64_t next_due() const { return next_due_; }
    int32_t signals() const { return signals_.load(std::memory_order_acquire); }

protected:
    void signal() override { signals_.fetch_add(1, std::memory_order_acq_rel); }

private:
    int64_t next_due_ = 0;
    std::atomic<int32_t> signals_{0};
};
