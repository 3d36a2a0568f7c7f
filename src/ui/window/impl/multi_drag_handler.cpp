#include "ui/window/impl/multi_drag_handler.h"

#include "platform/px_input.h"

drag_answer multi_drag_handler::pointer_event(const px_event_t& event) {
    bool handled = false;
    for (size_t i = 0; i < children_.size();) {
        // Held while it runs, whatever it does to the window's drag.
        const SP<drag_handler> child = children_[i];
        const drag_answer answer = child->pointer_event(event);
        if (answer != drag_answer::not_taken)
            handled = true;
        if (answer == drag_answer::finished || answer == drag_answer::finished_pass_on)
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (children_.empty())
        return drag_answer::finished;
    return handled ? drag_answer::handled : drag_answer::not_taken;
}

int multi_drag_handler::cursor() {
    int combined = 0;
    for (const SP<drag_handler>& child : children_)
        combined = px_combine_cursor_kinds(combined, child->cursor());
    return combined;
}

void multi_drag_handler::tick(double time) {
    // A child's tick may end the drag; the children stay alive for the walk.
    const std::vector<SP<drag_handler>> held = children_;
    for (const SP<drag_handler>& child : held)
        child->tick(time);
}
