// A layer shown over a page that takes every pointer event: events on its content go on as usual,
// a click elsewhere dismisses it.
#pragma once

#include <functional>

#include "ui/controls/themed/themed_control.h"

class control_class_info;

// Main thread. "overlay_container_control" (parent "themed_control"), no properties of its own. The
// content is the first child; whoever makes the overlay places it.
class overlay_container_control : public themed_control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Run by a release (or a lifted touch) outside the content; may be empty.
    std::function<void()> on_dismiss;

    // Pointer moves and wheel events stop here; presses outside the content are swallowed.
    bool handle_event(const px_event_t& event) override;

protected:
    ~overlay_container_control() override = default;

private:
    bool over_content(vec2 window_point) const;
};
