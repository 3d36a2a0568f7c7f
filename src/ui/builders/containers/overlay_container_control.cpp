// The dismissible overlay layer.
#include "ui/builders/containers/overlay_container_control.h"

#include "ui/controls/registry/control_class_info.h"

namespace {

// Puts the class in the registry at static initialisation and sorts pointer events by whether they
// fall on the first child. Button and touch events on the content go on to themed_control;
// elsewhere they are consumed, and the end of a click or touch runs on_dismiss. Moves and wheel
// events are consumed wherever they fall.
[[maybe_unused]] const control_class_info& overlay_container_control_startup_record =
    overlay_container_control::class_record();

} // namespace

const control_class_info& overlay_container_control::class_record() {
    static const control_class_info record =
        make_class_record("overlay_container_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& overlay_container_control::get_class_record() const {
    return class_record();
}

bool overlay_container_control::over_content(vec2 window_point) const {
    // Without content every point counts as outside, so a click anywhere dismisses.
    const control* content = first_child();
    return content && content->bounds_in_window().contains(window_point);
}

bool overlay_container_control::handle_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_mouse_button:
        if (over_content(event.button.position))
            return themed_control::handle_event(event);
        // A click count of 0 is the release; the press before it is swallowed without dismissing.
        if (event.button.click_count == 0 && on_dismiss)
            on_dismiss();
        return true;
    case px_event_mouse_move:
    case px_event_scroll:
        return true;
    case px_event_touch: {
        // As for the mouse: the first contact decides, in window coordinates.
        const bool any = event.touch.count > 0;
        if (any && over_content(event.touch.contacts[0].position))
            return themed_control::handle_event(event);
        // An event without contacts also dismisses, and testing that first keeps contacts[0] from
        // being read.
        if ((!any || (event.touch.contacts[0].flags & px_contact_lifted)) && on_dismiss)
            on_dismiss();
        return true;
    }
    default:
        return themed_control::handle_event(event);
    }
}
