// The page's root control.
#include "ui/builders/containers/top_level_control.h"

#include "platform/px_window_event_handler.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/tree/window.h"

// Keeps one child that fills the page and supplies its measure, and closes the window on command.
// The pointer content_ stands beside the child list, so both change together here, the old child
// leaving before the new one enters. Closing first asks the window's event handler and acts in its
// callback.
void top_level_control::set_content(control* c) {
    if (c == content_)
        return;
    if (content_)
        remove_child(content_);
    content_ = c;
    if (c)
        add_child(c);
    mark_layout_dirty();
}

void top_level_control::close() {
    ::window* w = window();
    if (!w)
        return;
    px_window_event_handler* handler = w->event_handler();
    if (!handler)
        return;
    // The callback's reference keeps this control alive until the answer comes; the window is
    // looked up again because the control may have left it meanwhile.
    SP<top_level_control> self(this);
    handler->close_request([self](bool allowed) {
        if (allowed && self->window())
            self->window()->close();
    });
}

void top_level_control::on_layout() {
    if (content_)
        content_->set_bounds(local_rect());
}

measure_result top_level_control::measure(vec2 available) {
    return content_ ? content_->measure(available) : control::measure(available);
}

void top_level_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    control::create_commands(list);
    list.push_back(std::make_unique<bound_command>("close_window", [this] { close(); }));
    list.push_back(std::make_unique<bound_command>("close", [this] { close(); }));
}
