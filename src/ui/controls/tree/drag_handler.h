// The tracker of a pointer drag that a window runs: it sees pointer, key and button events first,
// chooses the cursor and gets the animation ticks.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/px_event.h"

// Answers of drag_handler::pointer_event.
enum class drag_answer : int {
    // Inside a handler that fans out to several, the next handler is offered the event.
    not_taken = 0,
    handled = 1,
    finished = 2,
    // The drag ends and the event goes on to the controls.
    finished_pass_on = 3,
};

// A listener interface: a drag is a sequence of related steps to one receiver.
class drag_handler : public ref_counted {
public:
    virtual drag_answer pointer_event(const px_event_t& event) = 0;
    // 0 arrow, 1 and 2 I-beam, 3 hand, 8, 16 and 24 horizontal resize, 32, 64 and 96 vertical
    // resize, any other the four-way move cursor.
    virtual int cursor() { return 0; }
    virtual void tick(double /*time*/) {}
};
