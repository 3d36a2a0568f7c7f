// Tells the controls under a resting pointer that it hovers: 400 ms after the last move, unless
// other input came in between. It never consumes an event.
#pragma once

#include <memory>
#include <utility>

#include "core/concurrency/timer.h"
#include "platform/geometry.h"
#include "ui/window/impl/window_aspect.h"

class window_impl;

// Main thread only.
class window_hover_aspect final : public window_aspect {
public:
    // The aspect shares the scheduler: it may outlive the factory that made it.
    window_hover_aspect(window_impl& w, std::shared_ptr<timer_scheduler> timers)
        : window_(w), timers_(std::move(timers)) {}
    ~window_hover_aspect() override;

    bool handle_event(px_event_t* event) override;
    void notify_event(px_event_t* event) override;

private:
    void hover();

    window_impl& window_;
    std::shared_ptr<timer_scheduler> timers_;
    SP<ref_counted> hover_timer_;
    vec2 hover_position_;
};
