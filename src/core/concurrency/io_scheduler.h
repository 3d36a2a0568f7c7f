// Eight priority queues of I/O requests served by a small pool of "io_worker" threads.
#pragma once

#include "core/concurrency/io_request.h"
#include "core/concurrency/locks.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class io_scheduler {
public:
    static constexpr int32_t priority_count = 8;

    // Completions go to main_queue. Starts the "io_compute" runner and worker_count workers.
    // Throws std::system_error when a thread cannot be started.
    io_scheduler(work_queue& main_queue, int32_t worker_count);
    // Lets each worker finish the request it is running, ends the workers and the compute runner,
    // and releases the requests still queued without running them.
    ~io_scheduler();
    io_scheduler(const io_scheduler&) = delete;
    io_scheduler& operator=(const io_scheduler&) = delete;

    // Queues the request behind the others of its priority (0 is served first, 7 last; values
    // outside are clamped). Any thread, also a request running on a worker, may call it.
    void enqueue(SP<io_request> request, int32_t priority);

    work_queue& compute_queue() { return compute_queue_; }
    bool stopping() const { return stopping_.load(std::memory_order_acquire); }

private:
    static uint32_t worker_main(void* context);
    // Sets stopping, joins every worker and ends the compute runner.
    void stop_workers();
    void worker_loop(io_worker_context& context);
    // Locked: the head of the first non-empty queue, unlinked; null when all are empty.
    io_request* take_next();

    struct request_list {
        io_request* head = nullptr;
        io_request* tail = nullptr;
    };

    request_list queues_[priority_count];
    mutex mutex_;
    semaphore work_{0};
    std::atomic<bool> stopping_{false};
    work_queue compute_queue_;
    std::unique_ptr<thread_queue_runner> compute_runner_;
    std::vector<std::unique_ptr<io_worker_context>> workers_;
};
