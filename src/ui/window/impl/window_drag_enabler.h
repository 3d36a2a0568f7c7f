// The first aspect of every window: it runs the window's internal drags (a press in a control's
// drag rectangle, or a control's own begin_drag), keeps the window's cursor rectangles current and
// routes drags that come from other programs to the control under the pointer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "ui/controls/input/gesture_recognizer.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/window/impl/window_aspect.h"

class control;
class drag_handler;
class px_drag_drop_data;
class window_impl;
struct px_drag_result;
struct px_mouse_button_event_t;

// Main thread only.
class window_drag_enabler final : public window_aspect {
public:
    // Registers itself as the window's drag enabler.
    explicit window_drag_enabler(window_impl& w);
    ~window_drag_enabler() override;

    // While a drag runs, pointer, key and button events go to its handler first.
    bool handle_event(px_event_t* event) override;
    void notify_event(px_event_t* event) override;

    // --- The window's drag slots ---

    // Captures the pointer, shows the handler's cursor and starts the animation clock for its
    // ticks. A handler given while a drag runs takes that drag over; none is ignored.
    void begin_drag(drag_handler* handler);
    // Releases the capture, collects the drag rectangles anew and gives the cursor back.
    void end_drag();
    drag_handler* active() const { return active_.get(); }
    // Collected again at the next pointer move.
    void invalidate_drag_rects() { rects_dirty_ = true; }
    // The control whose subtree gives the rectangles; none for the root control.
    void set_drag_root(control* root);
    // In window coordinates, in the order presses try them.
    const std::vector<resize_handle>& rects() const { return rects_; }

    // --- Drags from outside, routed to the control under the point ---

    // The control that accepts one of the types becomes the target; the result is the format and
    // effect it chose, or empty text and effect 0.
    void drag_enter(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                    int allowed_effects);
    void drag_over(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                   int allowed_effects);
    void drag_leave();
    // The target's effect; 0 without a target.
    int drop(vec2 point, px_drag_drop_data* data);

private:
    // Whether the active handler's answer consumed the event; none when the event goes on to the
    // handling without a drag.
    std::optional<bool> to_active_handler(px_event_t& event);
    bool without_drag(px_event_t& event);
    bool start_drag_at(const px_mouse_button_event_t& press);
    // A finger moving on the screen presses, moves and releases the left button, so that it drags
    // what a mouse would; consumed while a drag runs or when its press started one.
    bool touch_to_drag(const px_event_t& event, bool was_dragging);
    void show_handler_cursor(drag_handler& handler);
    void collect_drag_rects();

    window_impl& window_;
    SP<drag_handler> active_;
    std::vector<resize_handle> rects_;
    SP<control> drag_root_;
    bool rects_dirty_ = true;
    SP<control> drop_target_;
    // Made at the first touch event: no taps, and every move a drag.
    std::unique_ptr<gesture_recognizer> recogniser_;
};
