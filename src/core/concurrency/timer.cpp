// Timeouts as delayed work items.
#include "core/concurrency/timer.h"

void timeout_work_proxy::fire() {
    if (!callable_)
        return;
    // Emptied before the call returns control to anyone: a callable that cancels its own
    // handle, or sets a new timeout, finds the proxy already spent.
    std::function<void()> callable = std::move(callable_);
    callable_ = nullptr;
    callable();
}

void work_queue_timer_scheduler::set_timeout(const std::function<void()>& callable, int32_t delay_ms) {
    queue_.post(std::function<void()>(callable), delay_ms);
}

SP<ref_counted> work_queue_timer_scheduler::set_cancellable_timeout(const std::function<void()>& callable,
                                                                    int32_t delay_ms) {
    SP<timeout_work_proxy> proxy = make_sp<timeout_work_proxy>(callable);
    queue_.post([held = proxy]() { held->fire(); }, delay_ms);
    return proxy;
}

void work_queue_timer_scheduler::cancel_timeout(SP<ref_counted>& handle) {
    if (auto* proxy = dynamic_cast<timeout_work_proxy*>(handle.get()))
        proxy->cancel();
}
