// One behaviour of a window: each platform event is offered to the window's aspects in a fixed
// order until one consumes it; the later ones only hear about it.
#pragma once

struct px_event_t;

// Main thread only.
class window_aspect {
public:
    virtual ~window_aspect() = default;
    // True consumes the event: the later aspects get notify_event instead.
    virtual bool handle_event(px_event_t* event) = 0;
    // An earlier aspect consumed the event; this never consumes it.
    virtual void notify_event(px_event_t* /*event*/) {}
};
