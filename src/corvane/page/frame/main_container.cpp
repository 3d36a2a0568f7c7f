// The page's root container: header, body and overlay placement, the page's callbacks and focus.
#include "corvane/page/frame/main_container.h"

#include "core/json/json_value.h"
#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "ui/builders/containers/overlay_container_control.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/focus_navigation.h"

#include <algorithm>

const control_class_info& main_container_control::class_record() {
    static const control_class_info record =
        make_class_record("main_container_control", property_table(), &control::class_record());
    return record;
}

const control_class_info& main_container_control::get_class_record() const {
    return class_record();
}

main_container_control::~main_container_control() = default;

// Returns the content inside the overlay container, not the container itself, so the builder can
// compare and update what it made.
control* main_container_control::overlay() const {
    return overlay_ ? overlay_->first_child() : nullptr;
}

void main_container_control::replace_child(SP<control>& slot, control* child) {
    if (slot.get() == child)
        return;
    // Forgetting the outgoing control lets apply_focus_target focus its replacement, which would
    // otherwise have to differ from a stale pointer.
    if (designated_ == slot.get())
        designated_ = nullptr;
    // Detached while the slot still holds its reference, which the next assignment gives up.
    if (slot)
        remove_child(slot.get());
    slot = SP<control>(child);
    if (child) {
        add_child(child);
        // The overlay stays above whatever replaced a slot below it.
        if (overlay_)
            move_child_to_end(overlay_.get());
    }
    mark_layout_dirty();
}

void main_container_control::set_header(control* header) {
    replace_child(header_, header);
}

void main_container_control::set_body(control* body) {
    replace_child(body_, body);
}

// The overlay container exists exactly while there is content: null content removes it, and the
// first content creates it. focus_target, preview_event and the "overlay_visible" query rely on
// this by testing overlay_ alone.
void main_container_control::set_overlay(control* content, double max_width) {
    overlay_max_width_ = max_width;
    if (!content) {
        if (overlay_) {
            if (designated_ == overlay_.get())
                designated_ = nullptr;
            remove_child(overlay_.get());
            overlay_ = nullptr;
        }
        mark_layout_dirty();
        return;
    }
    if (!overlay_) {
        overlay_ = SP<overlay_container_control>(new overlay_container_control);
        // callbacks is read when the dismissal happens, so the handler follows later updates. It
        // only reports the dismissal; the overlay goes when set_overlay is next given null.
        overlay_->on_dismiss = [this] {
            if (callbacks.dismiss_overlay)
                callbacks.dismiss_overlay();
        };
        add_child(overlay_.get());
    }
    // Content that was updated in place stays attached and keeps its focus; only the layout is
    // renewed, as the width limit may have changed.
    if (overlay_->first_child() != content) {
        if (control* old = overlay_->first_child())
            overlay_->remove_child(old);
        overlay_->add_child(content);
        focus(*content, overlay_.get());
    }
    mark_layout_dirty();
}

// An open overlay comes first, then the header if the flag asks for it, then the body. The result
// is null when the chosen slot is empty.
control* main_container_control::focus_target() const {
    if (overlay_)
        return overlay_.get();
    if (flags.focus_header && header_)
        return header_.get();
    return body_.get();
}

void main_container_control::apply_focus_target() {
    control* target = focus_target();
    // Focus moves only when the target changes. If the user tabs from the body to the header, the
    // next update still finds the body designated and leaves focus alone.
    if (!target || target == designated_)
        return;
    designated_ = target;
    focus(*target, this);
}

void main_container_control::on_layout() {
    const double w = width();
    const double h = height();
    double top = 0;
    if (header_) {
        // The header gets its preferred height, at most the whole container; the body takes the
        // rest.
        top = std::min(h, header_->measure({w, h}).preferred.y);
        header_->set_bounds({0, 0, w, top});
    }
    if (body_)
        body_->set_bounds({0, top, w, h});
    if (overlay_) {
        overlay_->set_bounds({0, 0, w, h});
        if (control* content = overlay_->first_child()) {
            // A limit of zero or less means the full width. With w 1000 and a limit of 600 the
            // content is 600 wide, from 200 to 800, at the top edge.
            const double content_width = std::min(w, overlay_max_width_ > 0 ? overlay_max_width_ : w);
            const double content_height = std::min(h, content->measure({content_width, h}).preferred.y);
            const double left = (w - content_width) / 2;
            content->set_bounds({left, 0, left + content_width, content_height});
        }
    }
}

// The overlay takes no part in the size, because it is laid over the other two and fitted to
// whatever bounds they get.
measure_result main_container_control::measure(vec2 available) {
    measure_result header_size;
    if (header_)
        header_size = header_->measure(available);
    measure_result body_size;
    if (body_)
        body_size = body_->measure(available);
    measure_result result;
    result.minimum = {std::max(header_size.minimum.x, body_size.minimum.x),
                      header_size.minimum.y + body_size.minimum.y};
    result.preferred = {std::max(header_size.preferred.x, body_size.preferred.x),
                        header_size.preferred.y + body_size.preferred.y};
    return result;
}

void main_container_control::child_measure_changed(control*) {
    mark_layout_dirty();
}

bool answer_context_flag(const context_rule& query, bool flag) {
    // An operand that is not a boolean equals neither value, so "equal" answers false and
    // "not_equal" true for it. Other operators have no meaning for a flag and answer false.
    const bool same = query.operand.is_boolean() && query.operand.boolean_value() == flag;
    switch (query.op) {
    case context_operator::equal:
        return same;
    case context_operator::not_equal:
        return !same;
    default:
        return false;
    }
}

bool main_container_control::query_context(const context_rule& query) {
    // Answered before the callback, which therefore cannot override it. A callback result without
    // a value passes the query on to the base class.
    if (query.key == "overlay_visible")
        return answer_context_flag(query, overlay_ != nullptr);
    if (callbacks.answer_context)
        if (std::optional<bool> answer = callbacks.answer_context(query))
            return *answer;
    return control::query_context(query);
}

void main_container_control::add_context_variables(context_variable_map& map, const vec2*) {
    if (callbacks.fill_arguments)
        callbacks.fill_arguments(map);
}

void main_container_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    // The base class's commands come first in the list, followed by the page's.
    control::create_commands(list);
    if (callbacks.create_commands)
        callbacks.create_commands(*this, list);
}

bool main_container_control::preview_event(const px_event_t& event) {
    // With an overlay open both flags must be set; overlay_tab_navigation alone allows nothing.
    const bool allowed = flags.tab_navigation && (!overlay_ || flags.overlay_tab_navigation);
    if (!allowed)
        return false;
    control* moved_to = nullptr;
    if (!handle_tab_navigation(*this, event, &moved_to))
        return false;
    // An event can be handled without naming a control that focus moved to; it still counts as
    // consumed, but the callback is skipped.
    if (moved_to && callbacks.after_tab_navigation)
        callbacks.after_tab_navigation();
    return true;
}

void main_container_control::on_focus_lost() {
    if (callbacks.focus_lost)
        callbacks.focus_lost();
}

namespace {

// made holds the reference behind the returned raw pointer, so it must outlive the setter call
// that stores the control. A null builder returns null, which empties the slot.
control* reconcile_slot_child(control* current, control_builder* builder, SP<control>& made) {
    if (!builder)
        return nullptr;
    made = create_or_update_child(builder, current);
    return made.get();
}

} // namespace

SP<control> main_container_builder::create() {
    SP<main_container_control> made(new main_container_control);
    update(*made);
    return made;
}

void main_container_builder::update(control& existing) {
    auto& container = static_cast<main_container_control&>(existing);
    // Callbacks and flags go in before the children, since apply_focus_target reads focus_header
    // from the new flags.
    container.callbacks = callbacks;
    container.flags = flags;
    // One holder serves all three slots: each setter has taken its own reference before the next
    // call overwrites keep.
    SP<control> keep;
    container.set_header(reconcile_slot_child(container.header(), header.get(), keep));
    container.set_body(reconcile_slot_child(container.body(), body.get(), keep));
    container.set_overlay(reconcile_slot_child(container.overlay(), overlay.get(), keep), overlay_max_width);
    // Runs last, when all slots are settled, so the target is chosen among the children this
    // update leaves in place.
    container.apply_focus_target();
}

// update casts without a check and relies on this answer; null gives false.
bool main_container_builder::can_update(control* existing) {
    return dynamic_cast<main_container_control*>(existing) != nullptr;
}
