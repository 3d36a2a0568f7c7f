// The main work queue's runner.
#include "platform/loop/main_queue_runner.h"

#include <deque>
#include <utility>
#include <vector>

#include "core/concurrency/thread.h"
#include "platform/loop/loop_timer.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"

namespace {

std::unique_ptr<main_queue_runner> the_runner;

// Items taken out of the queue and not yet run. New items are taken only when it is empty, so a
// nested run continues the batch of the run it interrupted.
std::deque<std::unique_ptr<work_item>>& px_ready_batch() {
    static std::deque<std::unique_ptr<work_item>> batch;
    return batch;
}

} // namespace

main_queue_runner::main_queue_runner(work_queue& queue) : queue_(queue) {
    queue_.set_runner(this);
}

main_queue_runner::~main_queue_runner() {
    queue_.set_runner(nullptr);
    px_ready_batch().clear();
}

void main_queue_runner::wake() {
    if (wake_posted_.exchange(true))
        return;
    px_post_thread_message(PX_WM_RUN_QUEUE, 0);
}

void main_queue_runner::run() {
    assert_main_thread();
    wake_posted_.store(false);
    auto& batch = px_ready_batch();
    bool took = false;
    int64_t next_due = 0;
    if (batch.empty()) {
        std::vector<queue_entry> due;
        queue_.take_due(due, next_due);
        for (queue_entry& entry : due)
            batch.push_back(std::move(entry.item));
        took = true;
    }
    while (!batch.empty()) {
        // Removed before it runs, so a nested run never runs it again.
        std::unique_ptr<work_item> item = std::move(batch.front());
        batch.pop_front();
        item->run();
        item.reset();
        px_run_deferred_calls();
    }
    // Timed work needs no window here: the loop's timer is armed whatever windows exist.
    if (took) {
        loop_arm_timer(next_due);
        return;
    }
    // A run that only finished an interrupted batch took nothing and armed nothing; without a timer
    // the items still queued would wait for an unrelated wake.
    if (loop_timer_due() == 0)
        wake();
}

main_queue_runner* px_main_runner() {
    return the_runner.get();
}

void set_main_runner(std::unique_ptr<main_queue_runner> runner) {
    the_runner = std::move(runner);
}
