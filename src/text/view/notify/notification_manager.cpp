// The notification manager: logging, the repeat window and the hand-over to the main thread.
#include "text/view/notify/notification_manager.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"

// Takes messages from the text engine and passes them to the log, an error box or a status
// callback. An error may come from any thread: it is logged, checked against the last one shown,
// and posted to the main queue. A status text is handled at once on the main thread. One mutex
// guards the repeat data, the last status and the callback.
NotificationManager::NotificationManager(bool silent, work_queue& main_queue, error_box_function show_error)
    : silent_(silent), main_queue_(main_queue), show_error_(std::move(show_error)) {}

NotificationManager::~NotificationManager() {
    // Clears the target only if it is still this manager, so one registered later stays in place.
    if (process_notification_target() == this)
        set_process_notification_target(nullptr);
}

void NotificationManager::errorMessage(substring text) {
    // Logging comes before both early returns, so silent mode and repeats still leave a line in
    // the log.
    log_stream() << "error: " << text.view();
    if (silent_)
        return;
    std::string shown = text.to_string();
    {
        std::lock_guard<std::mutex> locked(mutex_);
        const int64_t now = main_queue_.clock().now_ms();
        // A dropped repeat does not extend the window: shown at 1000 ms, a repeat at 2500 is
        // dropped and one at 3000 is shown. Only the last text is compared, so A, B, A shows three
        // boxes. shown_any_ keeps a first, empty error from matching the initial empty string.
        if (shown_any_ && shown == last_error_ && now - last_error_time_ < repeat_interval_ms)
            return;
        shown_any_ = true;
        last_error_ = shown;
        last_error_time_ = now;
    }
    // The item carries its own copies: the box may come after the manager is gone.
    main_queue_.post([show = show_error_, shown = std::move(shown)] {
        if (show)
            show(shown);
    });
}

void NotificationManager::statusMessage(substring text) {
    assert_main_thread();
    std::function<void(const std::string&)> callback;
    {
        std::lock_guard<std::mutex> locked(mutex_);
        last_status_ = text.to_string();
        // Copied so that it can be called without the lock; a callback that asks for last_status
        // would otherwise deadlock on the mutex.
        callback = status_callback_;
    }
    if (callback)
        callback(text.to_string());
}

void NotificationManager::set_status_callback(std::function<void(const std::string&)> callback) {
    std::lock_guard<std::mutex> locked(mutex_);
    status_callback_ = std::move(callback);
}

std::string NotificationManager::last_status() const {
    std::lock_guard<std::mutex> locked(mutex_);
    return last_status_;
}
