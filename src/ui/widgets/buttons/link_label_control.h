// A label that acts as a link: the hand cursor, and a click when a press is released over it.
#pragma once

#include <functional>
#include <string>

#include "ui/widgets/labels/label_control.h"

// Main thread. Styled by themes as a label.
class link_label_control : public label_control {
public:
    explicit link_label_control(std::string text) : label_control(std::move(text)) {}

    std::function<void()> on_click;

    // The primary press starts press tracking (when there is a click to run) and is taken, as is
    // its release; other buttons are left to others.
    bool handle_event(const px_event_t& event) override;
    // The hand cursor.
    bool cursor_at(vec2 point, int32_t& cursor) override;

protected:
    ~link_label_control() override = default;
};
