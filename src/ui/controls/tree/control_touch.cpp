// The base event handling: touch input, which every control takes the same way.
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/touch_input.h"

bool control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_touch)
        return false;
    if (!gestures_) {
        gestures_ = std::make_unique<gesture_recognizer>();
        configure_gestures(*gestures_);
    }
    // The replayed events may take this control out of its tree: the reference keeps it, and with
    // it the recogniser, alive until the call returns.
    return handle_touch_event(event, SP<control>(this), *gestures_);
}
