// The message box container: its class record, measure, layout, separator and builder.
#include "corvane/views/commit_dialog/commit_message_container.h"

#include "corvane/diff/file/shared_parts.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/slot_child.h"

#include <algorithm>
#include <cmath>

// Stacks a message area over a row of buttons with a gap between them, and lets the area take the
// height the buttons leave. measure and on_layout do the same sums, buttons first, so they must
// change together. Changes of spacing or of a child's size are passed to the parent, since they
// can alter this control's own height. preview_event moves the focus into the area on a press
// before the area handles it. The builder creates the control or updates it in place, then
// invalidates it.
commit_message_container_control::commit_message_container_control() : spacing_(ui_scaled(2)) {}

const control_class_info& commit_message_container_control::class_record() {
    // Built once, on first use. The default of 2.0 is the unscaled form of the constructor's
    // ui_scaled(2), so the two must agree.
    static const control_class_info record = [] {
        property_table table;
        register_property<commit_message_container_control, double>(
            table, "spacing", [](const commit_message_container_control& c) { return c.spacing(); },
            [](commit_message_container_control& c, double v) { c.set_spacing(v); }, 2.0);
        return make_class_record("commit_message_container_control", std::move(table),
                                 &themed_control::class_record());
    }();
    return record;
}

const control_class_info& commit_message_container_control::get_class_record() const {
    return class_record();
}

void commit_message_container_control::set_spacing(double spacing) {
    if (!store_scaled_length(spacing_, spacing))
        return;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void commit_message_container_control::set_message_area(control* c) {
    // The focused child is set only when a new area is swapped in, so an update that keeps the
    // area leaves it alone.
    if (replace_slot_child(*this, message_area_, c) && c)
        set_focused_child(c);
}

void commit_message_container_control::set_buttons(control* c) {
    replace_slot_child(*this, buttons_, c);
}

bool commit_message_container_control::preview_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button || event.button.button != px_button_left ||
        event.button.click_count <= 0 || !message_area_ ||
        !message_area_->bounds_in_window().contains(event.button.position))
        return themed_control::preview_event(event);
    control_list focusable;
    // An area that can't take the focus itself gives it to its first focusable descendant.
    if (message_area_->is_focusable())
        focusable.emplace_back(message_area_.get());
    else
        message_area_->collect_focusable(focusable);
    if (!focusable.empty() && !is_focused(*focusable.front()))
        focus_as_leaf(*focusable.front());
    // The press goes on to the box itself, which places the caret.
    return false;
}

void commit_message_container_control::draw(px_render_context& context, rect clip) {
    themed_control::draw(context, clip);
    if (!draw_separator)
        return;
    rect line{0, 0, width(), ui_scaled(1.0)};
    float radii[4] = {0, 0, 0, 0};
    context.draw_rounded_rect(&line, rgba8{0x20000000u}, radii, nullptr);
}

measure_result commit_message_container_control::measure(vec2 available) {
    const rect& p = content_margin();
    const vec2 inner{std::max(0.0, available.x - p.x0 - p.x1), std::max(0.0, available.y - p.y0 - p.y1)};
    const double buttons = buttons_ ? buttons_->measure(inner).preferred.y : 0;
    double height = p.y0 + p.y1 + buttons;
    if (message_area_) {
        // The message box takes the height that is left; offered no bound, it asks for its own.
        const double left = std::max(0.0, inner.y - buttons - spacing_);
        const double own = message_area_->measure({inner.x, left}).preferred.y;
        // With 200 offered, margins of 10 above and below, buttons of 30 and spacing 2, left is
        // 148 and the total is exactly 200. Offered 40, left is 0 and the total is 52, more than
        // was offered.
        height += (std::isfinite(available.y) ? left : own) + spacing_;
    }
    measure_result m;
    m.preferred = {0, height};
    return m;
}

void commit_message_container_control::child_measure_changed(control*) {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void commit_message_container_control::on_layout() {
    const rect& p = content_margin();
    const double x0 = p.x0;
    const double x1 = std::max(x0, width() - p.x1);
    const double y0 = p.y0;
    const double y1 = std::max(y0, height() - p.y1);
    const double buttons = buttons_ ? buttons_->measure({x1 - x0, y1 - y0}).preferred.y : 0;
    double top = y0;
    if (message_area_) {
        // With the figures used in measure, a height of 200 gives the area 10 to 158 and the
        // buttons 160 to 190. At height 40 the area shrinks to 0 and the buttons take 12 to 42,
        // past the bottom edge.
        const double h = std::max(0.0, y1 - y0 - buttons - spacing_);
        message_area_->set_bounds({x0, y0, x1, y0 + h});
        top = y0 + h + spacing_;
    }
    if (buttons_)
        buttons_->set_bounds({x0, top, x1, top + buttons});
}

rect commit_message_container_control::focus_highlight_rect() {
    if (!message_area_)
        return themed_control::focus_highlight_rect();
    const rect& p = content_margin();
    const rect& m = message_area_->bounds();
    // The bottom gets no margin, so the highlight covers the box and the margins around its other
    // three sides but not the buttons: an area from 10 to 158 gives 0 to 158.
    return {m.x0 - p.x0, m.y0 - p.y0, m.x1 + p.x1, m.y1};
}

SP<control> commit_message_container_builder::make() {
    SP<commit_message_container_control> made(new commit_message_container_control);
    made->set_class("commit_message_container");
    if (message_area)
        made->set_message_area(message_area->create().get());
    made->set_buttons(buttons ? buttons->create().get() : nullptr);
    made->draw_separator = draw_separator;
    made->invalidate();
    return made;
}

void commit_message_container_builder::update(control& existing) {
    auto& container = static_cast<commit_message_container_control&>(existing);
    const SP<control> area = create_or_update_child(message_area.get(), container.message_area());
    container.set_message_area(area.get());
    // A button row that its builder can't update is replaced, and a null builder clears the slot.
    if (buttons && container.buttons() && buttons->can_update(container.buttons()))
        buttons->update(*container.buttons());
    else
        container.set_buttons(buttons ? buttons->create().get() : nullptr);
    container.draw_separator = draw_separator;
    // draw_separator is a plain field, so setting it asks for no repaint by itself.
    container.invalidate();
}
