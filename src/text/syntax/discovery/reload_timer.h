// One pending reload on the main thread that each new request replaces, so that a burst of
// changes gives a single reload after the last of them.
#pragma once

#include "core/memory/ref_counted.h"

#include <functional>

// How long after the last change of a watched resource a reload runs.
inline constexpr int resource_reload_delay_ms = 250;

class reload_timer {
public:
    reload_timer() = default;
    reload_timer(const reload_timer&) = delete;
    reload_timer& operator=(const reload_timer&) = delete;
    ~reload_timer() { cancel(); }

    // Cancels the pending call and arms run after the delay. Main thread.
    void arm(std::function<void()> run, int delay_ms = resource_reload_delay_ms);
    void cancel();

private:
    SP<ref_counted> handle_;
};
