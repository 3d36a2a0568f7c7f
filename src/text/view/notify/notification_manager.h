// The text engine's status line and error messages. Errors are logged and shown in a message box,
// never the same box twice within two seconds.
#pragma once

#include "core/text/substring.h"
#include "ui/resources/settings_loader/notification_target.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class work_queue;

// Shows one error text modally; runs on the main thread.
using error_box_function = std::function<void(const std::string& text)>;

class NotificationManager final : public notification_target {
public:
    static constexpr int64_t repeat_interval_ms = 2000;

    // Boxes are shown by items posted to main_queue, timed by its clock.
    NotificationManager(bool silent, work_queue& main_queue, error_box_function show_error);
    // Stops being the process-wide target when it was one.
    ~NotificationManager() override;
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    // Any thread.
    void errorMessage(substring text) override;
    // Main thread.
    void statusMessage(substring text);
    void set_status_callback(std::function<void(const std::string&)> callback);
    std::string last_status() const;

private:
    const bool silent_;
    work_queue& main_queue_;
    error_box_function show_error_;
    mutable std::mutex mutex_;
    bool shown_any_ = false;
    std::string last_error_;
    int64_t last_error_time_ = 0;
    std::string last_status_;
    std::function<void(const std::string&)> status_callback_;
};
