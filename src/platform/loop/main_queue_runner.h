// The runner of the main work queue: its wake posts PX_WM_RUN_QUEUE to the main loop, and the loop
// runs it on the main thread. It keeps its own wake flag rather than a queue runner's pass: its
// batch must survive a nested run (a modal loop inside an item) and deferred calls run between items.
#pragma once

#include <atomic>
#include <memory>

#include "core/concurrency/work_queue.h"

class main_queue_runner final : public work_queue_runner {
public:
    explicit main_queue_runner(work_queue& queue);
    ~main_queue_runner() override;

    // Any thread: posts PX_WM_RUN_QUEUE unless one is outstanding.
    void wake() override;
    // Main thread: runs the due items, continuing an unfinished batch first, so that a run entered
    // again from inside an item (a nested loop) never runs an item twice.
    void run();

private:
    work_queue& queue_;
    std::atomic<bool> wake_posted_{false};
};

// The runner px_init made, or none.
main_queue_runner* px_main_runner();
// Replaces the runner (null: none), destroying the previous one.
void set_main_runner(std::unique_ptr<main_queue_runner> runner);
