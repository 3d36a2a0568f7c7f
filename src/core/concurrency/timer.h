// Delayed calls on a work queue's thread, optionally cancellable.
#pragma once

#include "core/concurrency/work_queue.h"
#include "core/memory/ref_counted.h"

#include <cstdint>
#include <functional>

// What user-interface code receives for delayed calls. Every operation runs on the thread of the
// queue the calls are posted to.
class timer_scheduler {
public:
    virtual ~timer_scheduler() = default;
    // Runs a copy of the callable after delay_ms (0: as soon as possible); cannot be cancelled.
    virtual void set_timeout(const std::function<void()>& callable, int32_t delay_ms) = 0;
    // The handle cancels the call; dropping it does not.
    virtual SP<ref_counted> set_cancellable_timeout(const std::function<void()>& callable,
                                                    int32_t delay_ms) = 0;
    // The call will not happen. Cancelling twice, or after the call, does nothing.
    virtual void cancel_timeout(SP<ref_counted>& handle) = 0;
};

// The callable of one cancellable timeout, shared by the caller's handle and the queued item;
// empty once it has fired or been cancelled.
class timeout_work_proxy : public ref_counted {
public:
    explicit timeout_work_proxy(std::function<void()> callable) : callable_(std::move(callable)) {}

    // Calls the callable unless it is empty, then empties it.
    void fire();
    void cancel() { callable_ = nullptr; }
    bool pending() const { return static_cast<bool>(callable_); }

private:
    std::function<void()> callable_;
};

class work_queue_timer_scheduler : public timer_scheduler {
public:
    explicit work_queue_timer_scheduler(work_queue& queue) : queue_(queue) {}

    void set_timeout(const std::function<void()>& callable, int32_t delay_ms) override;
    SP<ref_counted> set_cancellable_timeout(const std::function<void()>& callable, int32_t delay_ms) override;
    void cancel_timeout(SP<ref_counted>& handle) override;

private:
    work_queue& queue_;
};
