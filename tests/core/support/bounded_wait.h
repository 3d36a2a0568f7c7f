// Bounded waits for the tests of threads and queues: a fault fails an expectation after a generous
// limit instead of hanging the test until CI gives up on it.
#pragma once

#include "core/concurrency/locks.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

// Far beyond any healthy wait, even on a loaded machine under a sanitizer.
constexpr int32_t wait_limit_ms = 10000;

using bounded_wait_clock = std::chrono::steady_clock;

// Takes one count of the semaphore; false when none came before the deadline. Polls instead of one
// timed wait: ThreadSanitizer does not see the ordering a timed wait (sem_clockwait) gives, and
// would report what the posting thread wrote before it posted as a race.
[[nodiscard]] inline bool acquired_before(semaphore& signal, bounded_wait_clock::time_point deadline) {
    for (;;) {
        if (signal.wait_for(0))
            return true;
        if (bounded_wait_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Takes one count of the semaphore; false when none came within the limit.
[[nodiscard]] inline bool acquired_in_time(semaphore& signal) {
    return acquired_before(signal, bounded_wait_clock::now() + std::chrono::milliseconds(wait_limit_ms));
}

// Runs `body` on a thread of its own and waits for it within the limit; false when it did not
// return in time. Such a thread (deadlocked, say) is left behind detached, so `body` must own what
// it uses.
template <class Body>
[[nodiscard]] bool finishes_in_time(Body body) {
    auto finished = std::make_shared<semaphore>(0);
    std::thread thread([finished, body = std::move(body)]() mutable {
        body();
        finished->post();
    });
    if (!acquired_in_time(*finished)) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}
