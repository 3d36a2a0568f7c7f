// Button-like press tracking for any control: pressed while held, hover while the pointer is over
// it, a click only when released over it, and Escape cancels.
#pragma once

#include <functional>

#include "ui/controls/tree/control.h"
#include "ui/controls/tree/drag_handler.h"

// The point (window coordinates) is inside c's rectangle (left and top edges included) on a window
// and c's hit test takes it.
bool pointer_over_control(control& c, vec2 point);

// Main thread. Made by a control at a press and handed to its window, which offers it every
// pointer and key event until it answers finished.
class button_press_drag_handler : public drag_handler {
public:
    // Adds "pressed" to the target.
    button_press_drag_handler(control& target, std::function<void()> on_click);

    drag_answer pointer_event(const px_event_t& event) override;
    // The target's own cursor while the pointer is over it, else the arrow.
    int cursor() override;

protected:
    // Removes "pressed".
    ~button_press_drag_handler() override;

private:
    SP<control> target_;
    std::function<void()> on_click_;
    bool inside_ = true;
};
