// Work items and the due-ordered queue that one runner drains on one thread.
#pragma once

#include "core/concurrency/clock.h"
#include "core/concurrency/locks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// One unit of work: run once on the thread that drains its queue, then destroyed.
class work_item {
public:
    virtual ~work_item() = default;
    virtual void run() = 0;
};

// Runs a callable that takes nothing and returns nothing (it may be move-only).
template <class F>
class function_item : public work_item {
public:
    explicit function_item(F function) : function_(std::move(function)) {}
    void run() override { function_(); }

private:
    F function_;
};

// Calls a plain function with user data it does not own.
class callback_work_item : public work_item {
public:
    callback_work_item(void (*function)(void*), void* user_data)
        : function_(function), user_data_(user_data) {}
    void run() override { function_(user_data_); }

private:
    void (*function_)(void*);
    void* user_data_;
};

// Told by its queue after every post; must make its thread call work_queue::take_due soon.
// Called from any thread.
class work_queue_runner {
public:
    virtual ~work_queue_runner() = default;
    virtual void wake() = 0;
};

struct queue_entry {
    // A tick of the queue's clock; 0 is due immediately.
    int64_t due;
    std::unique_ptr<work_item> item;
};

// Entries are kept in due order (immediate ones first); equal due ticks keep posting order.
// Any thread may post; only the runner's thread runs the items, one at a time.
class work_queue {
public:
    explicit work_queue(tick_clock& clock = system_tick_clock()) : clock_(clock) {}
    work_queue(const work_queue&) = delete;
    work_queue& operator=(const work_queue&) = delete;
    // Destroys the items that never ran. The runner must be gone or idle by now.
    ~work_queue();

    // The queue owns the item from here on. delay_ms 0 means as soon as possible.
    void post(work_item* item, int32_t delay_ms = 0);
    void post(std::unique_ptr<work_item> item, int32_t delay_ms = 0) { post(item.release(), delay_ms); }
    void post(void (*function)(void*), void* user_data, int32_t delay_ms = 0) {
        post(new callback_work_item(function, user_data), delay_ms);
    }
    template <class F,
              class = std::enable_if_t<!std::is_convertible_v<F, work_item*> && std::is_invocable_v<F&>>>
    void post(F&& function, int32_t delay_ms = 0) {
        post(new function_item<std::decay_t<F>>(std::forward<F>(function)), delay_ms);
    }
    // Takes the item when the queue has room for it; when the memory for that room ran out the
    // item stays with the caller, who may try again, and the answer is false.
    bool try_post(std::unique_ptr<work_item>& item, int32_t delay_ms = 0) noexcept;

    // Moves the due entries into out (which must be empty), in queue order: every immediate
    // entry, then the timed entries whose tick has come. next_due is the earliest tick left,
    // 0 when nothing timed is left.
    void take_due(std::vector<queue_entry>& out, int64_t& next_due);
    // Destroys every item without running it. The items are destroyed outside the lock, so a
    // destructor may post to this queue (its item then stays queued).
    void clear();

    size_t size();
    tick_clock& clock() const { return clock_; }
    work_queue_runner* runner() const { return runner_.load(std::memory_order_acquire); }
    // Set by the runner that drains this queue; null when it goes.
    void set_runner(work_queue_runner* runner) { runner_.store(runner, std::memory_order_release); }

private:
    std::atomic<work_queue_runner*> runner_{nullptr};
    mutex mutex_;
    std::vector<queue_entry> entries_;
    tick_clock& clock_;
};
