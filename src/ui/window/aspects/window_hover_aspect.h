// Tells the controls under a resting pointer that it hovers: 400 ms after the last move, unless
// other input came in between. It never consumes an event.
#pragma once

#include "core/concurrency/timer.h"
#include "platform/geometry.h"
#include "ui/window/aspects/window_aspect.h"

class window_impl;

// Main thread only.
class window_hover_aspect final : public window_aspect {
public:
    window_hover_aspect(window_impl& w, timer_scheduler& timers) : window_(w), timers_(timers) {}
    ~window_hover_aspect() override;

    bool handle_event(px_event_t* event) override;
    void notify_event(px_event_t* event) override;

private:
    void hover();

    window_impl& window_;
    timer_scheduler& timers_;
    SP<ref_counted> hover_timer_;
    vec2 hover_position_;
};
