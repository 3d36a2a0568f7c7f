// The tracker of one press on a button: hover follows the pointer, a release over the button is a
// click, Escape cancels, and animation ticks run the hold callback. A button that moved in the
// window or changed its caption while held is no longer what the press aimed at: its release runs
// nothing, so a list that grows or reflows under a held pointer cannot turn a press into a click on
// whatever slid under it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/geometry.h"
#include "ui/controls/tree/drag_handler.h"

class button_control;

// Main thread. Made by the button at a press and handed to its window; the window releases it when
// the press ends.
class button_drag_handler : public drag_handler {
public:
    // mouse_button: 1 primary, 2 secondary. Adds "pressed" to the button.
    button_drag_handler(button_control& button, int32_t mouse_button);

    drag_answer pointer_event(const px_event_t& event) override;
    void tick(double time) override;

protected:
    // Removes "pressed" unless a click asked to keep it.
    ~button_drag_handler() override;

private:
    // The point (window coordinates) is over the button and its hit test takes it.
    bool over_button(vec2 point) const;
    // The button is still where it was pressed, with the caption it had then.
    bool unchanged_since_press() const;
    void release(const px_mouse_button_event_t& event);

    SP<button_control> button_;
    int32_t mouse_button_;
    bool inside_ = true;
    bool held_ = false;
    bool clear_pressed_ = true;
    double last_tick_;
    // At the press: the button's rectangle in window coordinates and its label's text.
    rect pressed_at_;
    std::string pressed_caption_;
};
