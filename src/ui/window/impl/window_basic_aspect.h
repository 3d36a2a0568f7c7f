// The aspect that routes ordinary input to the controls: keys and characters along the focus chain,
// buttons, scrolls and drops to the controls under the pointer, pointer enter and exit, touch
// capture, command texts, focus, resize and scale changes.
#pragma once

#include "platform/geometry.h"
#include "ui/controls/tree/control.h"
#include "ui/window/impl/window_aspect.h"

class window_impl;

// Main thread only.
class window_basic_aspect final : public window_aspect {
public:
    explicit window_basic_aspect(window_impl& w) : window_(w) {}

    bool handle_event(px_event_t* event) override;
    void notify_event(px_event_t* event) override;

    // Content moved under the two rectangles: a pointer resting in either gets a fresh move after
    // the next layout pass.
    void note_moved_content(const rect& a, const rect& b);
    // After a layout pass: sends the pending fresh move through the whole window.
    void refresh_hover();
    // The root is being replaced: the controls under the pointer and the touch capture are dropped.
    void forget_controls();

    // (-1, -1) while the pointer is not over the window.
    vec2 pointer_position() const { return pointer_position_; }
    const control_list& under_pointer() const { return under_pointer_; }

private:
    void record_pointer(const px_event_t& event);
    bool key_or_character(const px_event_t& event, control& root);
    void track_hover(const px_event_t& event, control& root);
    void pointer_left();
    bool touch(const px_event_t& event, control& root);
    void release_touch_capture_on_lift(const px_event_t& event);
    bool run_command_text(const px_event_t& event, control& root);
    void focus_gained(control& root);
    void focus_lost(control& root);

    window_impl& window_;
    vec2 pointer_position_{-1, -1};
    // The chain under the pointer, from the root down.
    control_list under_pointer_;
    SP<control> touch_capture_;
    bool hover_refresh_pending_ = false;
};
