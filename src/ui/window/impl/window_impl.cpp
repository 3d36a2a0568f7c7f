// The window's life, its event entry and the slots that forward to its owner and its aspects.
#include "ui/window/impl/window_impl.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/base/log.h"
#include "platform/px_event.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/window/log_flags.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/impl/control_tree_dump.h"
#include "ui/window/impl/internal_drag_drop_operation.h"
#include "ui/window/impl/window_aspect.h"
#include "ui/window/impl/window_basic_aspect.h"
#include "ui/window/impl/window_drag_enabler.h"
#include "ui/window/impl/window_input_automata_aspect.h"
#include "ui/window/impl/window_list.h"
#include "ui/window/impl/window_pointer_automata_aspect.h"

namespace {

// Of shift, control, alt and super (and the bit above), exactly control and alt: the control-tree
// dump's click.
constexpr uint32_t dump_modifier_mask = 0x3E0;
constexpr uint32_t dump_modifiers = px_mod_ctrl | px_mod_alt;

bool is_dump_click(const px_event_t& event) {
    return event.kind == px_event_mouse_button && event.button.button == px_button_left &&
           event.button.click_count == 0 && (event.button.modifiers & dump_modifier_mask) == dump_modifiers;
}

} // namespace

window_impl* window_impl::attach(px_window_t* native, control* root) {
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<window_impl> owned(new window_impl(native, root));
    window_impl* w = owned.get();
    px_set_event_handler(native, std::move(owned));
    return w;
}

window_impl::window_impl(px_window_t* native, control* root) : native_(native), root_(root), weak_(this) {
    window_list().push_back(this);
}

window_impl::~window_impl() {
    weak_.clear();
    if (root_)
        root_->set_window(nullptr);
    // The aspects' lists hold controls; they go before the root is released.
    basic_aspect_ = nullptr;
    drag_enabler_ = nullptr;
    input_aspect_ = nullptr;
    pointer_aspect_ = nullptr;
    aspects_.clear();
    std::vector<window_impl*>& list = window_list();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void window_impl::add_aspect(std::unique_ptr<window_aspect> aspect) {
    window_aspect* added = aspect.get();
    if (auto* basic = dynamic_cast<window_basic_aspect*>(added))
        basic_aspect_ = basic;
    if (auto* drag = dynamic_cast<window_drag_enabler*>(added))
        drag_enabler_ = drag;
    if (auto* input = dynamic_cast<window_input_automata_aspect*>(added))
        input_aspect_ = input;
    if (auto* pointer = dynamic_cast<window_pointer_automata_aspect*>(added))
        pointer_aspect_ = pointer;
    aspects_.push_back(std::move(aspect));
}

// --- Event entry ---

bool window_impl::handle_event(px_event_t* event) {
    if (!native_)
        return false;
    if (event->kind == px_event_destroyed) {
        native_ = nullptr;
        if (handler_)
            handler_->window_destroyed(*this);
        return true;
    }
    if (log_control_tree && root_ && is_dump_click(*event)) {
        dump_control_tree(event->button.position);
        return true;
    }
    // A key goes where the keys before it have left the focus. Their effects (a palette opened by
    // one, a list replaced by another) are otherwise built only at the end of the loop's turn, after
    // every key already queued has gone to the control that had the focus before them.
    if ((event->kind == px_event_key || event->kind == px_event_char) && root_ &&
        (root_->state_dirty() || root_->descendant_state_dirty())) {
        run_passes(false);
        if (!native_)
            return true;
    }
    bool consumed = false;
    for (const std::unique_ptr<window_aspect>& aspect : aspects_) {
        if (consumed)
            aspect->notify_event(event);
        else
            consumed = aspect->handle_event(event);
    }
    return consumed;
}

void window_impl::dump_control_tree(vec2 point) {
    log_stream line;
    line << "control tree at: " << point.x << "," << point.y << "\n";
    if (control_tree_dumper dumper = installed_control_tree_dumper())
        line << dumper(*root_, point, 0);
}

// --- Showing and closing ---

void window_impl::show() {
    if (native_)
        px_show_window(native_);
}

void window_impl::close() {
    if (closing_)
        return;
    closing_ = true;
    if (!native_)
        return;
    px_hide_window(native_);
    // Never destroyed inside its own event handling: after the current message, and only when the
    // window still exists then.
    px_post_deferred([weak = weak_] {
        if (window_impl* w = weak.get(); w && w->native_)
            px_destroy_window(w->native_);
    });
}

bool window_impl::query_owner() {
    return handler_ ? handler_->query_owner() : true;
}

void window_impl::close_request(std::function<void(bool)> reply) {
    reset_key_sequence();
    if (handler_)
        handler_->close_request(std::move(reply));
    else
        reply(true);
}

bool window_impl::has_focus() {
    return native_ && px_window_has_focus(native_);
}

void window_impl::reset_key_sequence() {
    if (input_aspect_)
        input_aspect_->reset();
}

// --- The root control ---

void window_impl::set_root_control(control* root) {
    if (root_) {
        if (basic_aspect_)
            basic_aspect_->forget_controls();
        root_->set_window(nullptr);
    }
    root_ = root;
    if (!root_)
        return;
    root_->set_window(this);
    const vec2 size = px_get_client_size(native_);
    root_->set_bounds({0, 0, size.x, size.y});
    root_->update_layout();
}

void window_impl::content_moved(const rect& from, const rect& to) {
    if (basic_aspect_ && !is_dragging())
        basic_aspect_->note_moved_content(from, to);
}

// --- Queries along the tree ---

int window_impl::cursor_at(vec2 point) {
    if (drag_handler* drag = active_drag())
        return drag->cursor();
    if (!root_)
        return 0;
    control_message message;
    message.position = point;
    if (!dispatch_pointer_message(message_kind::cursor_at, message, *root_, point))
        return 0;
    return message.cursor;
}

px_input_client* window_impl::input_client() {
    if (!root_)
        return nullptr;
    control_message message;
    dispatch_focus_message(message_kind::input_client, message, *root_);
    return message.client_result;
}

// --- Internal drags and drops: the drag enabler runs them ---

drag_handler* window_impl::active_drag() {
    return drag_enabler_ ? drag_enabler_->active() : nullptr;
}

void window_impl::begin_drag(drag_handler* handler) {
    if (drag_enabler_)
        drag_enabler_->begin_drag(handler);
}

void window_impl::end_drag() {
    if (drag_enabler_)
        drag_enabler_->end_drag();
}

bool window_impl::is_dragging() {
    return active_drag() != nullptr;
}

void window_impl::invalidate_drag_rects() {
    if (drag_enabler_)
        drag_enabler_->invalidate_drag_rects();
}

void window_impl::set_drag_root(control* root) {
    if (drag_enabler_)
        drag_enabler_->set_drag_root(root);
}

void window_impl::start_internal_drag(control& image, window_factory* factory,
                                      internal_drag_drop_source& source, SP<ref_counted> payload,
                                      vec2 pointer, vec2 grab_offset) {
    if (!native_ || !drag_enabler_)
        return;
    start_internal_drag_drop(*this, image, factory, source, std::move(payload), pointer, grab_offset);
}

void window_impl::drag_enter(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                             int allowed_effects) {
    result = px_drag_result{};
    if (drag_enabler_)
        drag_enabler_->drag_enter(result, point, types, allowed_effects);
}

void window_impl::drag_over(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                            int allowed_effects) {
    result = px_drag_result{};
    if (drag_enabler_)
        drag_enabler_->drag_over(result, point, types, allowed_effects);
}

void window_impl::drag_leave() {
    if (drag_enabler_)
        drag_enabler_->drag_leave();
}

int window_impl::drop(vec2 point, px_drag_drop_data* data) {
    return drag_enabler_ ? drag_enabler_->drop(point, data) : 0;
}

void window_impl::tick_drag(double time) {
    // Held: the handler may end its own drag from the tick.
    if (const SP<drag_handler> drag = active_drag())
        drag->tick(time);
}
