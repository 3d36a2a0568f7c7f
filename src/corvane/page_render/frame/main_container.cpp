// The page's root container: header, body and overlay placement, the page's callbacks and focus.
#include "corvane/page_render/frame/main_container.h"

#include "core/json/json_value.h"
#include "corvane/client/pages/dropped_folder.h"
#include "corvane/page_render/frame/full_screen_command.h"
#include "corvane/palette/commands/chain_command.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "ui/builders/containers/overlay_container_control.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/containers/header_over_body.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/focus_navigation.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/controls/tree/slot_child.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <algorithm>
#include <cmath>

namespace {

// Overlays sit above what they cover. Children are painted from the last to the first, so the
// overlay goes in a layer below the header's and the body's: it is the first child, painted last.
constexpr int32_t overlay_layer = -1;

// A control that Tab moved the focus to comes into view: inside a hunk below the hunk's pinned
// header, elsewhere in its nearest scroll area.
void reveal_focused(control& focused, const control& container) {
    // Climbs from the focused control's parent and stops at the page container. The first hunk met
    // on the way wins, and landmarks of other kinds are passed over.
    for (control* a = focused.parent(); a && a != &container; a = a->parent()) {
        auto* landmark = dynamic_cast<reveal_landmark*>(a);
        if (landmark && landmark->landmark_kind() == reveal_landmark::hunk) {
            reveal_control_top(&focused);
            return;
        }
    }
    // Outside a hunk the nearest scroll area does the scrolling; with none around the control
    // there is nothing to scroll.
    scroll_area_control* area = find_enclosing_scroll_area(focused.parent());
    if (!area)
        return;
    area->scroll_rect_into_view(visible_rect_in_scroll_areas(area, &focused), 0, false, true);
}

} // namespace

const control_class_info& main_container_control::class_record() {
    static const control_class_info record =
        make_class_record("main_container_control", property_table(), &control::class_record());
    return record;
}

const control_class_info& main_container_control::get_class_record() const {
    return class_record();
}

main_container_control::~main_container_control() = default;

// Returns the content inside the overlay, not the overlay container itself, so that the builder
// compares its overlay child with the control it made before.
control* main_container_control::overlay() const {
    return overlay_ ? overlay_->first_child() : nullptr;
}

void main_container_control::replace_child(SP<control>& slot, control* child) {
    if (slot.get() == child)
        return;
    // The old child is forgotten as focus target before it leaves. Otherwise the pointer would
    // refer to a removed control, and apply_focus_target could take a replacement for one already
    // focused.
    if (designated_ == slot.get())
        designated_ = nullptr;
    replace_slot_child(*this, slot, child);
    // The overlay stays above whatever replaced a slot below it.
    if (child && overlay_)
        move_child_to_end(overlay_.get());
    mark_layout_dirty();
}

void main_container_control::set_header(control* header) {
    replace_child(header_, header);
}

void main_container_control::set_body(control* body) {
    // The new body shows where the old one was until the next layout, so nothing jumps meanwhile.
    if (body && body_ && body != body_.get())
        body->set_bounds(body_->bounds());
    replace_child(body_, body);
}

void main_container_control::set_overlay(control* content, double max_width) {
    // Stored even when the content stays the same, because a new width limit alone must take
    // effect in the next layout.
    overlay_max_width_ = max_width;
    if (!content) {
        if (overlay_) {
            if (designated_ == overlay_.get())
                designated_ = nullptr;
            remove_child(overlay_.get());
            // Must be cleared before focus_default runs, which returns at once while an overlay
            // exists and would leave the focus without a new home.
            overlay_ = nullptr;
            focus_default();
            // An overlay changes which controls a point reaches, so drag areas worked out before
            // it came or went no longer hold.
            if (window())
                window()->invalidate_drag_rects();
        }
        mark_layout_dirty();
        return;
    }
    // The overlay container is made once and kept while contents come and go inside it; only a
    // null content removes it.
    if (!overlay_) {
        overlay_ = SP<overlay_container_control>(new overlay_container_control);
        overlay_->set_layer(overlay_layer);
        // The callback is looked up at the time of the dismissal, so one replaced by a later
        // update is the one that runs.
        overlay_->on_dismiss = [this] {
            if (callbacks.dismiss_overlay)
                callbacks.dismiss_overlay();
        };
        add_child(overlay_.get());
    }
    // Content that is already in place is left alone, so a render with the overlay open does not
    // take the focus away from a field inside it.
    if (overlay_->first_child() != content) {
        if (control* old = overlay_->first_child())
            overlay_->remove_child(old);
        overlay_->add_child(content);
        focus(*content, overlay_.get());
        if (window())
            window()->invalidate_drag_rects();
    }
    mark_layout_dirty();
}

// Moves the focus without asking whether the target was already designated, unlike
// apply_focus_target. That is needed when an overlay closes, since the focus was inside it.
void main_container_control::focus_default() {
    if (overlay_)
        return;
    // A wish to focus the header falls back to the body when there is no header.
    control* target = flags.focus_header && header_ ? header_.get() : body_.get();
    if (!target)
        return;
    designated_ = target;
    focus(*target, this);
}

control* main_container_control::focus_target() const {
    if (overlay_)
        return overlay_.get();
    if (flags.focus_header && header_)
        return header_.get();
    return body_.get();
}

void main_container_control::apply_focus_target() {
    control* target = focus_target();
    // The last target is remembered so that repeated updates do not drag the focus back. Once the
    // body has been given the focus, the user may move it elsewhere, and it stays there until the
    // target itself changes.
    if (!target || target == designated_)
        return;
    designated_ = target;
    focus(*target, this);
}

void main_container_control::on_layout() {
    const double w = width();
    const double h = height();
    header_over_body layout;
    layout.area = {0, 0, w, h};
    layout.whole_pixels_at = dpi_scale();
    layout.body_fills = true;
    const header_body_places places = place_header_over_body(layout, header_.get(), body_.get());
    if (header_)
        header_->set_bounds(places.header);
    if (body_)
        body_->set_bounds(places.body);
    // The overlay starts where the body does and reaches the bottom, so the header stays
    // uncovered.
    const double top = places.body.y0;
    if (!overlay_)
        return;
    overlay_->set_bounds({0, top, w, h});
    control* content = overlay_->first_child();
    if (!content)
        return;
    // The content may take 80% of the space. In a page 1000 wide and 700 high with the body at
    // 100, that is 800 by 480. Without a width limit the content asks for the full 800.
    const double most_width = std::floor(0.8 * w);
    const double most_height = std::floor(0.8 * (h - top));
    const double asked = overlay_max_width_ > 0 ? ui_scaled(overlay_max_width_) : most_width;
    // The content's preferred width wins over both limits: with 500 asked, 800 allowed and 900
    // preferred, it gets 900. With 300 preferred it gets the 500 asked for.
    const double content_width =
        std::max(std::min(asked, most_width), content->measure({most_width, h - top}).preferred.x);
    // Measured again at the final width, because the height can depend on it. Unlike the width,
    // the height never exceeds its limit.
    const double content_height =
        std::min(most_height, content->measure({content_width, most_height}).preferred.y);
    // Centred and rounded down: 500 in 1000 starts at 250. The bounds are relative to the overlay,
    // so the top is 0 and not `top`.
    const double left = std::floor((w - content_width) / 2);
    content->set_bounds({left, 0, left + content_width, content_height});
}

measure_result main_container_control::measure(vec2 available) {
    // The overlay is not measured, so opening one does not change the size the page asks for.
    return measure_stacked_header_over_body(header_.get(), body_.get(), available);
}

void main_container_control::child_measure_changed(control*) {
    mark_layout_dirty();
}

bool main_container_control::query_context(const context_rule& query) {
    // Answered before the page's callback, which therefore cannot override it. For other keys the
    // callback may return no answer, and the question then goes to the base class.
    if (query.key == "overlay_visible")
        return context_rule_holds(query, value(overlay_ != nullptr));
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
    control::create_commands(list);
    // The page's own commands come after the inherited ones and before the two that are added here
    // for every page. Those two keep this container as their owner.
    if (callbacks.create_commands)
        callbacks.create_commands(*this, list);
    list.push_back(std::make_unique<full_screen_command>(this));
    list.push_back(std::make_unique<chain_command>(this));
}

bool main_container_control::preview_event(const px_event_t& event) {
    // An open overlay needs both flags, a page without one just the first. When Tab is not allowed
    // the event goes on untouched.
    const bool allowed = flags.tab_navigation && (!overlay_ || flags.overlay_tab_navigation);
    if (!allowed)
        return false;
    control* moved_to = nullptr;
    // With an overlay open the search for the next control starts from the overlay, so Tab does
    // not move into the page behind it.
    if (!handle_tab_navigation(overlay_ ? static_cast<control&>(*overlay_) : *this, event, &moved_to))
        return false;
    // The event was used but the focus did not move, so it is still reported as handled, with
    // nothing to reveal and no callback.
    if (!moved_to)
        return true;
    reveal_focused(*moved_to, *this);
    if (callbacks.after_tab_navigation)
        callbacks.after_tab_navigation();
    return true;
}

bool main_container_control::handle_event(const px_event_t& event) {
    // A dropped folder is tried first; the base class sees the event only when that did not take
    // it.
    return open_dropped_folder(*this, event) || control::handle_event(event);
}

void main_container_control::append_self_and_focus_chain(control_list& list) {
    // While the header has the focus, the body's chain is put in front of the container's own.
    // What the body offers thus stays within reach from the header, provided the body has content.
    if (header_ && focused_child() == header_.get() && body_ && body_->first_child())
        body_->append_self_and_focus_chain(list);
    control::append_self_and_focus_chain(list);
}

void main_container_control::controls_at_point(vec2 point, control_list& list) {
    // With an overlay open the header and the body are left out of the hit test. A point over the
    // header then finds this container alone, so clicks do not reach the page behind.
    if (!overlay_) {
        control::controls_at_point(point, list);
        return;
    }
    if (!visible())
        return;
    list.emplace_back(this);
    // Layout is settled before the overlay's bounds are read, as they may be out of date after a
    // change.
    update_layout();
    const rect& b = overlay_->bounds();
    if (!b.contains(point))
        return;
    // The overlay expects points in its own coordinates. If it starts at y 100, a point at y 130
    // is passed on as 30.
    vec2 inner{point.x - b.x0, point.y - b.y0};
    if (overlay_->hit_test(inner))
        overlay_->controls_at_point(inner, list);
}

void main_container_control::collect_resize_handles(vec2 offset, rect clip,
                                                    std::vector<resize_handle>& list) {
    // Follows the same rule as controls_at_point: with an overlay open, handles of the page behind
    // it are not offered. The overlay's position is added to the offset, and the clip is passed on
    // as it is.
    if (!overlay_) {
        control::collect_resize_handles(offset, clip, list);
        return;
    }
    if (!visible())
        return;
    const rect& b = overlay_->bounds();
    overlay_->collect_resize_handles({offset.x + b.x0, offset.y + b.y0}, clip, list);
}

void main_container_control::on_focus_lost() {
    if (callbacks.focus_lost)
        callbacks.focus_lost();
}

namespace {

// `made` holds the control while the caller works with the raw pointer returned. A missing builder
// gives null, which the setters take as a request to empty the slot.
control* reconcile_slot_child(control* current, control_builder* builder, SP<control>& made) {
    if (!builder)
        return nullptr;
    made = create_or_update_child(builder, current);
    return made.get();
}

} // namespace

SP<control> main_container_builder::make() {
    SP<main_container_control> made(new main_container_control);
    update(*made);
    return made;
}

void main_container_builder::update(control& existing) {
    auto& container = static_cast<main_container_control&>(existing);
    // Callbacks and flags come first, because closing the overlay further down already reads the
    // focus flags.
    container.callbacks = callbacks;
    container.flags = flags;
    // One holder serves all three slots. That works because each setter has stored its child
    // before the next line overwrites the holder.
    SP<control> keep;
    container.set_header(reconcile_slot_child(container.header(), header.get(), keep));
    container.set_body(reconcile_slot_child(container.body(), body.get(), keep));
    // Set after header and body, so that an overlay that closes here hands the focus to the new
    // children and not to those just replaced.
    container.set_overlay(reconcile_slot_child(container.overlay(), overlay.get(), keep), overlay_max_width);
    // Runs last, when all slots have their final content. If closing the overlay has already
    // focused the same target, this does nothing.
    container.apply_focus_target();
}

bool main_container_builder::accepts(control* existing) {
    return dynamic_cast<main_container_control*>(existing) != nullptr;
}
