// Helpers for the I/O scheduler and file-system tests: a main-queue runner the test thread drives,
// and the name of the calling thread.
#pragma once

#include "core/concurrency/queue_runner.h"
#include "core/support/bounded_wait.h"

#include <chrono>

#include <pthread.h>
#include <string>

// Stands in for the main thread's runner: the test thread blocks until something is posted, then
// runs what is due. Its waits end at the bounded-wait limit, so a post that never comes fails the
// test instead of hanging it.
class test_main_runner : public basic_queue_runner {
public:
    using basic_queue_runner::basic_queue_runner;

    // Waits for posts and runs them until `count` items have run in all; false when they did not
    // come within the limit.
    [[nodiscard]] bool run_items(size_t count) {
        const auto deadline = bounded_wait_clock::now() + std::chrono::milliseconds(wait_limit_ms);
        size_t total = 0;
        while (total < count) {
            if (!wait_for_signal_until(deadline))
                return false;
            int64_t next_due = 0;
            size_t ran = 0;
            run_pass(next_due, &ran);
            total += ran;
        }
        return true;
    }
    // Runs posted items, waiting for more, until done() holds after a pass; false when it did not
    // hold within the limit.
    template <class Done>
    [[nodiscard]] bool run_until(Done done) {
        const auto deadline = bounded_wait_clock::now() + std::chrono::milliseconds(wait_limit_ms);
        while (!done()) {
            int64_t next_due = 0;
            size_t ran = 0;
            run_pass(next_due, &ran);
            if (!done() && ran == 0 && !wait_for_signal_until(deadline))
                return done();
        }
        return true;
    }
    // Runs what is queued now, without waiting.
    size_t run_ready() {
        int64_t next_due = 0;
        size_t ran = 0;
        run_pass(next_due, &ran);
        return ran;
    }

private:
    bool wait_for_signal_until(bounded_wait_clock::time_point deadline) {
        return acquired_before(wake_semaphore_, deadline);
    }
};

inline std::string current_thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}
