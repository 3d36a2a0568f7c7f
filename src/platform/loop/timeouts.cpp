// Timeouts on the main work queue and the deferred-call queue.
#include "platform/px_timeouts.h"

#include <deque>
#include <memory>
#include <utility>

#include "core/concurrency/thread.h"
#include "core/concurrency/timer.h"
#include "core/concurrency/work_queue.h"
#include "platform/px_platform.h"

// While this is above 0, px_run_deferred_calls runs nothing; the calls stay queued in order for a
// later run.
int modal_dialog_depth = 0;

namespace {

std::deque<std::function<void()>>& px_deferred_calls() {
    // Built on first use, so a post does not depend on the order in which static objects are set
    // up.
    static std::deque<std::function<void()>> calls;
    return calls;
}

} // namespace

void px_set_timeout(std::function<void()> function, int delay_ms) {
    px_main_queue.post(std::move(function), delay_ms);
}

void px_set_timeout_fn(void (*function)(void*), void* data, int delay_ms) {
    px_main_queue.post(function, data, delay_ms);
}

void px_set_timeout_item(std::unique_ptr<work_item> item, int delay_ms) {
    px_main_queue.post(std::move(item), delay_ms);
}

SP<ref_counted> px_set_cancellable_timeout(std::function<void()> function, int delay_ms) {
    assert_main_thread();
    SP<timeout_work_proxy> proxy(new timeout_work_proxy(std::move(function)));
    // The queued function shares ownership of the proxy, so dropping the returned handle does not
    // cancel the timeout.
    px_set_timeout([proxy] { proxy->fire(); }, delay_ms);
    return proxy;
}

void px_cancel_timeout(const SP<ref_counted>& handle) {
    if (!handle)
        return;
    // The cast is unchecked: the handle must come from px_set_cancellable_timeout. The item itself
    // stays in the work queue.
    static_cast<timeout_work_proxy*>(handle.get())->cancel();
}

void px_post_deferred(std::function<void()> function) {
    assert_main_thread();
    px_deferred_calls().push_back(std::move(function));
}

void px_run_deferred_calls() {
    assert_main_thread();
    auto& calls = px_deferred_calls();
    // The depth is tested before each call, as one may open a dialog. Calls posted meanwhile run
    // in this same loop.
    while (!calls.empty() && modal_dialog_depth == 0) {
        std::function<void()> call = std::move(calls.front());
        // Taken off before it runs, so a nested run continues with the next call.
        calls.pop_front();
        call();
    }
}

void px_clear_deferred_calls() {
    assert_main_thread();
    px_deferred_calls().clear();
}
