// The wake protocol, the runner thread's loop, and on-demand passes.
#include "core/concurrency/queue_runner.h"

#include "core/base/log.h"

#include <cerrno>
#include <new>
#include <system_error>

basic_queue_runner::basic_queue_runner(work_queue& queue) : queue_(queue) {
    queue_.set_runner(this);
}

basic_queue_runner::~basic_queue_runner() {
    queue_.set_runner(nullptr);
}

void basic_queue_runner::wake() {
    // Only the step from 0 to 1 signals: three posts before a pass raise the count to 3 but
    // release the semaphore once.
    if (pending_.fetch_add(1, std::memory_order_acq_rel) == 0)
        signal();
}

void basic_queue_runner::signal() {
    wake_semaphore_.post();
}

void basic_queue_runner::wait_for_signal(int64_t next_due) {
    if (next_due == 0) {
        wake_semaphore_.wait();
        return;
    }
    const int64_t remaining = next_due - queue_.clock().now_ms();
    // A due time of 1000 read at 1005 leaves -5, which becomes a wait of 1 ms. A wait too long for
    // 32 bits is cut, and the early pass just finds nothing due and waits again.
    const int64_t wait = remaining > 0 ? remaining : 1;
    wake_semaphore_.wait_for(wait > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wait));
}

bool basic_queue_runner::run_pass(int64_t& next_due, size_t* ran) {
    // Must come before take_due: a post that lands after the reset signals again, at worst causing
    // an empty pass.
    pending_.exchange(0, std::memory_order_acq_rel);
    // Read before the items are taken, so that the pass that sees the stop still runs what was due
    // before it.
    const bool still_running = running_.load(std::memory_order_acquire);
    std::vector<queue_entry> taken;
    queue_.take_due(taken, next_due);
    for (queue_entry& entry : taken) {
        // An item the memory ran out under ends there; the queue's thread and the items after it
        // go on (an exception leaving the thread would end the program).
        try {
            entry.item->run();
        } catch (const std::bad_alloc&) {
            // Logging may itself need memory, so a second failure is swallowed.
            try {
                log_stream() << "A work item ran out of memory and ended";
            } catch (const std::bad_alloc&) {
            }
        }
        // Frees each item before the next one runs, not when the whole batch ends.
        entry.item.reset();
    }
    if (ran)
        *ran = taken.size();
    return still_running;
}

thread_queue_runner::thread_queue_runner(work_queue& queue, const char* name)
    : basic_queue_runner(queue), name_(name) {
    // The new thread may run before thread_ is assigned below, so thread_main must not use that
    // member.
    result<thread_handle> started = create_thread(&thread_queue_runner::thread_main, this);
    if (!started.ok()) {
        clear_running();
        const error failure = started.take_error();
        log_with_location(failure.location.function, failure.location.file, failure.location.line,
                          failure.message.c_str());
        throw std::system_error(EAGAIN, std::generic_category(), failure.message);
    }
    thread_ = started.release_value();
}

thread_queue_runner::~thread_queue_runner() {
    // Also after stop() without join(): the last pass may still be under way.
    if (thread_.joinable())
        join();
}

void thread_queue_runner::stop() {
    // The flag is cleared before the wake, so the pass that the wake brings about reads it as
    // false and ends the loop.
    clear_running();
    wake();
}

void thread_queue_runner::join() {
    stop();
    join_thread(thread_);
}

uint32_t thread_queue_runner::thread_main(void* argument) {
    thread_queue_runner* runner = static_cast<thread_queue_runner*>(argument);
    set_thread_name(runner->name_);
    // Zero makes the first wait open-ended; each pass then sets the time limit for the next wait.
    int64_t next_due = 0;
    for (;;) {
        runner->wait_for_signal(next_due);
        if (!runner->run_pass(next_due))
            return 0;
    }
}

size_t manual_queue_runner::run_pass() {
    size_t ran = 0;
    basic_queue_runner::run_pass(next_due_, &ran);
    return ran;
}

// Items that keep posting due work keep this going; those due later stay queued.
size_t manual_queue_runner::run_until_idle() {
    size_t total = 0;
    for (;;) {
        const size_t ran = run_pass();
        if (ran == 0)
            return total;
        total += ran;
    }
}
