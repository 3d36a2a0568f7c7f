// The drag of an item inside the program: a floating image follows the pointer across the program's
// windows, the control under the pointer may take the drag as its target, and the release ends it
// with a drop on the target, a drop outside every target, or (Escape, or the drag going away) a
// cancel.
#pragma once

#include <cstdint>

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "ui/controls/tree/drag_handler.h"
#include "ui/controls/tree/internal_drag_drop.h"
#include "ui/controls/tree/window.h"

class window_factory;

// Main thread. The origin window runs it as its drag handler and receives every pointer event of
// the drag; points of the events are in the origin window.
class internal_drag_drop_operation final : public drag_handler, private window_handler {
public:
    // Takes over the texture's reference. With a factory, a pop-up of the texture's size shows it at
    // pointer − grab offset (screen); without one, or when no window is made, the drag has no image.
    internal_drag_drop_operation(window& origin, window_factory* factory, uint32_t texture,
                                 internal_drag_drop_source& source, SP<ref_counted> payload, vec2 pointer,
                                 vec2 grab_offset);
    ~internal_drag_drop_operation() override;

    drag_answer pointer_event(const px_event_t& event) override;
    void tick(double time) override;

    window* image_window() const { return image_window_; }
    internal_drag_drop_target* target() const { return target_.get(); }
    // Whether an ending (drop, drop outside or cancel) reached the source yet.
    bool resolved() const { return source_ == nullptr; }

private:
    void window_destroyed(window& w) override;

    drag_answer moved(vec2 pointer);
    drag_answer released(vec2 pointer);
    drag_answer escaped();
    // The pointer on the screen.
    vec2 screen_point(vec2 pointer) const;
    // The target's window while its control is in one.
    window* target_window() const;
    // The target gets drag_left and is forgotten; the image shows again.
    void leave_target();
    void find_target(window& w, vec2 point);
    void show_image(bool shown);
    // The source, cleared so that no second ending reaches it.
    internal_drag_drop_source* take_source();

    window& origin_;
    uint32_t texture_;
    window* image_window_ = nullptr;
    bool image_shown_ = false;
    internal_drag_drop_source* source_;
    SP<ref_counted> source_keeper_;
    SP<ref_counted> payload_;
    vec2 grab_offset_;
    SP<internal_drag_drop_target> target_;
    double last_tick_;
};

// Renders the image control, starts the operation as the window's drag and gives it a first move at
// the pointer, which places the image and looks for a target. Every pointer event of the drag goes
// to the window, wherever the pointer is.
void start_internal_drag_drop(window& origin, control& image, window_factory* factory,
                              internal_drag_drop_source& source, SP<ref_counted> payload, vec2 pointer,
                              vec2 grab_offset);
