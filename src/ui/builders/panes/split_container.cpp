// The split container: its panes, focus, layout, divider drag and builder.
#include "ui/builders/panes/split_container.h"

#include "platform/pixel_snap.h"
#include "ui/builders/panes/pane_sizes.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/drag/drag_resizer.h"

namespace {

// Divides its area between two panes at one stored, scaled position, measured from the start or
// the end. The builder sets orientation, panes, designated focus and visibility, then lays out at
// once. A divider drag goes through set_position, which marks the layout dirty and reports the
// unscaled value. A hidden or absent second pane gives the first the whole area and removes the
// drag handle.
constexpr double min_pane_size = 50;

} // namespace

split_container::split_container(double default_position, const value& saved_state, int32_t orientation,
                                 bool from_end)
    : position_from_end(from_end), position_(ui_scaled(default_position)),
      default_position_(ui_scaled(default_position)), orientation_(orientation) {
    double saved = 0;
    // A saved number replaces only the current position; default_position_ keeps the given
    // default, which the divider drag is handed later.
    if ((saved_state.is_integer() || saved_state.is_floating()) && saved_state.get_double(saved))
        position_ = ui_scaled(saved);
}

const control_class_info& split_container::class_record() {
    static const control_class_info record =
        make_class_record("split_container", property_table(), &control::class_record());
    return record;
}

const control_class_info& split_container::get_class_record() const {
    return class_record();
}

void split_container::set_orientation(int32_t orientation) {
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    mark_layout_dirty();
}

void split_container::set_draggable(bool draggable) {
    if (draggable == draggable_)
        return;
    draggable_ = draggable;
    // The drag handle is offered only while draggable, so the window has to collect its drag areas
    // again. There is no window before the container is attached.
    if (window())
        window()->invalidate_drag_rects();
}

void split_container::set_first_pane(control* pane) {
    if (first_)
        remove_child(first_.get());
    first_ = pane;
    if (pane) {
        add_child(pane);
        // A designated pane takes the focus when it arrives, unless the user is already in the
        // other pane.
        if (designated_ == 0 && (!second_ || !is_focused(*second_)))
            focus(*pane, this);
    }
    mark_layout_dirty();
}

void split_container::set_second_pane(control* pane) {
    if (second_)
        remove_child(second_.get());
    second_ = pane;
    if (pane) {
        // Puts the second pane on a layer of its own, whichever pane is added first.
        pane->set_layer(1);
        add_child(pane);
        if (designated_ == 1 && (!first_ || !is_focused(*first_)))
            focus(*pane, this);
    }
    mark_layout_dirty();
}

void split_container::set_focused_pane(int32_t pane) {
    if (pane == designated_)
        return;
    control* target = pane != 0 ? second_.get() : first_.get();
    // With the target pane absent only the designation is stored, and the pane's setter gives it
    // the focus once it is set.
    if (target && focused_child() != target)
        focus(*target, this);
    designated_ = pane != 0 ? 1 : 0;
}

void split_container::set_position(double position) {
    // An unchanged position causes neither a layout nor a report.
    if (position == position_)
        return;
    position_ = position;
    mark_layout_dirty();
    if (state_callback)
        state_callback(value(unscaled_length(position)));
}

void split_container::on_layout() {
    const double w = width();
    const double h = height();
    // The stored position is left untouched here, so showing the second pane again restores the
    // old split.
    if (!second_ || !second_->visible()) {
        if (first_)
            first_->set_bounds({0, 0, w, h});
        if (second_)
            second_->set_bounds({0, 0, 0, 0});
        return;
    }
    const double s = dpi_scale();
    // Snaps in device pixels, so the divider falls on a whole one: 100.3 at a scale of 1.5 is
    // 150.45, which snaps to 150 and gives 100.
    double g = snap_round(position_ * s) / s;
    if (stacked()) {
        if (position_from_end)
            g = h - g;
        if (first_)
            first_->set_bounds({0, 0, w, g});
        second_->set_bounds({0, g, w, h});
    } else {
        // A position of 200 from the end of an 800 wide container puts the divider at 600.
        if (position_from_end)
            g = w - g;
        if (first_)
            first_->set_bounds({0, 0, g, h});
        second_->set_bounds({g, 0, w, h});
    }
}

void split_container::create_commands(std::vector<std::unique_ptr<command>>& list) {
    list.push_back(std::make_unique<bound_command>("focus_left", [this] {
        if (first_)
            focus(*first_);
    }));
    list.push_back(std::make_unique<bound_command>("focus_right", [this] {
        if (second_)
            focus(*second_);
    }));
}

void split_container::add_resize_handles(std::vector<resize_handle>& list) {
    if (!second_ || !second_->visible() || !first_ || !draggable_)
        return;
    // The first pane's bottom (stacked) or right (side by side) edge.
    add_resize_handle(*first_, position_, ui_scaled(min_pane_size), stacked() ? 3 : 1, 1, list);
}

SP<drag_handler> split_container::drag_tracking_rect(int32_t id, const px_mouse_button_event_t& event) {
    // 1 is the id add_resize_handles gives the single divider.
    if (id != 1 || !first_ || !draggable_)
        return nullptr;
    // Side by side the position grows with the pointer; stacked it runs against it, which suits a
    // position measured from the bottom.
    return make_drag_resizer(
        *first_, [this] { return position_; }, [this](double v) { set_position(v); },
        ui_scaled(min_pane_size), default_position_, stacked() ? 3 : 0, event);
}

SP<control> split_container_builder::make() {
    SP<split_container> c(new split_container(default_position, saved_state, orientation, position_from_end));
    update(*c);
    return c;
}

void split_container_builder::update(control& existing) {
    auto& c = static_cast<split_container&>(existing);
    c.set_orientation(orientation);
    c.position_from_end = position_from_end;
    // A pane that cannot be updated in place is replaced. The new control's temporary owner lives
    // until the setter returns, by which time the setter has stored its own reference.
    if (c.first_pane() && first && first->can_update(c.first_pane()))
        first->update(*c.first_pane());
    else
        c.set_first_pane(first ? first->create().get() : nullptr);
    if (c.second_pane() && second && second->can_update(c.second_pane()))
        second->update(*c.second_pane());
    else
        c.set_second_pane(second ? second->create().get() : nullptr);
    c.set_draggable(draggable);
    // Comes after the panes are set, so the focus goes to the current controls and not to replaced
    // ones.
    c.set_focused_pane(designated_pane);
    if (c.second_pane())
        c.second_pane()->set_visible(second_pane_visible);
    c.state_callback = state_callback;
    // Called directly because position_from_end is a plain field, and assigning it marks no layout
    // dirty.
    c.on_layout();
}

bool split_container_builder::accepts(control* existing) {
    return dynamic_cast<split_container*>(existing) != nullptr;
}
