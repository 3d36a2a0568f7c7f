// A text control whose focus, completion state and timers the test scripts: timeouts are kept
// until the test runs them, and completion requests are recorded.
#pragma once

#include "text/view/control/skyline_text_control.h"

#include <functional>
#include <utility>
#include <vector>

namespace test_support {

class scripted_text_control : public skyline_text_control {
public:
    using skyline_text_control::skyline_text_control;

    struct timeout {
        int delay_ms = 0;
        std::function<void()> function;
        SP<ref_counted> handle;
        bool cancelled = false;
    };

    bool focus = true;
    int completion_state = 0;
    // (reason, flags) of every completion window asked for.
    std::vector<std::pair<int, int>> completion_requests;
    std::vector<timeout> timeouts;

    bool holds_focus() const override { return focus; }
    int auto_complete_state() override { return completion_state; }
    void show_auto_complete_window(int reason, int flags, std::string) override {
        completion_requests.emplace_back(reason, flags);
    }
    SP<ref_counted> set_timeout(std::function<void()> function, int delay_ms) override {
        struct token : ref_counted {};
        SP<ref_counted> handle = make_sp<token>();
        timeouts.push_back({delay_ms, std::move(function), handle, false});
        return handle;
    }
    void cancel_timeout(const SP<ref_counted>& handle) override {
        for (timeout& t : timeouts)
            if (t.handle == handle)
                t.cancelled = true;
    }
    // Runs (and forgets) every timeout not cancelled, in order.
    void run_timeouts() {
        std::vector<timeout> due = std::move(timeouts);
        timeouts.clear();
        for (timeout& t : due)
            if (!t.cancelled)
                t.function();
    }

protected:
    ~scripted_text_control() override { drop_timers(); }
};

} // namespace test_support
