// Icons, icon labels and labels with a button at their right end.
#include "ui/builders/controls/icon_builders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/widgets/labels/make_tool_tip.h"

namespace {

// As a maximum this puts no upper limit on a size, so the row with a button may be stretched
// freely.
constexpr double unbounded_extent = std::numeric_limits<double>::infinity();

// Replaces a slot's child: the old one leaves, the new one comes in.
void replace_child(control& parent, SP<control>& slot, SP<control> c) {
    // Passing in the control the slot already holds changes nothing in the tree, so an update that
    // kept its child causes no removal and no new layout. A null control empties the slot.
    if (slot == c)
        return;
    // A child that has since moved to another parent is not removed from there; the slot just lets
    // go of it.
    if (slot && slot->parent() == &parent)
        parent.remove_child(slot.get());
    slot = std::move(c);
    // The slot takes its reference before the raw pointer goes to add_child, so the new control is
    // held throughout the call.
    if (slot && slot->parent() != &parent)
        parent.add_child(slot.get());
}

// The control's own layout is marked first, then the parent learns that the measure may differ.
// Without a parent only the mark remains.
void tell_parent(control& c) {
    c.mark_layout_dirty();
    if (c.parent())
        c.parent()->child_measure_changed(&c);
}

// Half a pixel rounds away from zero at the window's scale.
double snap_half(double v, double scale) {
    // At scale 2, 2.25 becomes 4.5 device pixels, rounds to 5 and comes back as 2.5.
    return std::round(v * scale) / scale;
}

} // namespace

// --- icon ---

SP<control> icon_control::create_tool_tip(vec2, rect&) {
    return make_tool_tip(theme(), tool_tip);
}

// Going through update gives a new icon the same values a reused one would get.
SP<control> icon_builder::make() {
    SP<icon_control> c(new icon_control);
    update(*c);
    return c;
}

void icon_builder::update(control& existing) {
    // The cast is unchecked: existing must be a control that accepts would approve.
    static_cast<icon_control&>(existing).tool_tip = tool_tip;
    update_basic(existing);
}

// A null pointer also gives false, since dynamic_cast of null is null.
bool icon_builder::accepts(control* existing) {
    return dynamic_cast<icon_control*>(existing) != nullptr;
}

// --- icon and label ---

void icon_label_control::replace(SP<control>& slot, SP<control> c) {
    replace_child(*this, slot, std::move(c));
}

void icon_label_control::set_icon(SP<control> c) {
    replace(icon_, std::move(c));
}

void icon_label_control::set_label(SP<control> c) {
    replace(label_, std::move(c));
}

void icon_label_control::set_show_icon(bool on) {
    // Builders pass the flag on every update, so a repeated value must not cause another layout.
    if (on == show_icon_)
        return;
    show_icon_ = on;
    tell_parent(*this);
}

// A hidden icon gives up its width but still counts for the height, so toggling it never changes
// the row's height. A 16x16 icon and a 40x12 label give 56x16 when shown and 40x16 when hidden.
// All three sizes are equal, which asks for exactly this size.
measure_result icon_label_control::measure(vec2 available) {
    const vec2 i = icon_ ? icon_->measure(available).preferred : vec2{};
    const vec2 l = label_ ? label_->measure(available).preferred : vec2{};
    const vec2 size{l.x + (show_icon_ ? i.x : 0), std::max(i.y, l.y)};
    return {size, size, size};
}

void icon_label_control::child_measure_changed(control*) {
    tell_parent(*this);
}

void icon_label_control::on_children_changed() {
    tell_parent(*this);
}

// Both children get their preferred size even when it exceeds the control. Tops are rounded up to
// whole units: a height of 21 with a 16 high icon gives 2.5, so the icon starts at 3.
void icon_label_control::on_layout() {
    const double w = width(), h = height();
    vec2 i;
    if (icon_) {
        i = icon_->measure({w, h}).preferred;
        // The flag reaches the icon only here, which is why set_show_icon has to request a layout.
        icon_->set_visible(show_icon_);
        const double t = std::ceil((h - i.y) / 2);
        icon_->set_bounds({0, t, i.x, t + i.y});
    }
    if (label_) {
        const vec2 l = label_->measure({w, h}).preferred;
        // With the icon hidden the label moves to the left edge, matching the width that measure
        // reports.
        const double x = show_icon_ ? i.x : 0;
        const double u = std::ceil((h - l.y) / 2);
        label_->set_bounds({x, u, x + l.x, u + l.y});
    }
}

SP<control> icon_label_builder::make() {
    SP<icon_label_control> c(new icon_label_control);
    update(*c);
    return c;
}

void icon_label_builder::update(control& existing) {
    auto& c = static_cast<icon_label_control&>(existing);
    // The current child is offered for reuse, and whatever comes back goes to the setter, which
    // does nothing if it is the same control.
    c.set_icon(create_or_update_child(icon.get(), c.icon()));
    c.set_label(create_or_update_child(label.get(), c.label()));
    c.set_show_icon(show_icon);
}

bool icon_label_builder::accepts(control* existing) {
    return dynamic_cast<icon_label_control*>(existing) != nullptr;
}

// --- label with a button ---

void label_with_button_container_control::replace(SP<control>& slot, SP<control> c) {
    replace_child(*this, slot, std::move(c));
}

void label_with_button_container_control::set_label(SP<control> c) {
    replace(label_, std::move(c));
}

void label_with_button_container_control::set_button(SP<control> c) {
    replace(button_, std::move(c));
}

// The preferred width is all that is offered, so that the label can be centred across the row;
// only the height comes from the children, as the taller of the two.
measure_result label_with_button_container_control::measure(vec2 available) {
    double h = 0;
    if (label_)
        h = std::max(h, label_->measure(available).preferred.y);
    if (button_)
        h = std::max(h, button_->measure(available).preferred.y);
    measure_result m;
    m.minimum = {0, 0};
    m.maximum = {unbounded_extent, unbounded_extent};
    m.preferred = {available.x, h};
    return m;
}

void label_with_button_container_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
}

void label_with_button_container_control::on_children_changed() {
    tell_parent(*this);
}

// The button is placed first because its width decides the space in which the label is centred.
void label_with_button_container_control::on_layout() {
    const double w = width(), h = height();
    const double s = dpi_scale();
    rect frame{0, 0, w, h};
    rect button;
    if (button_) {
        const vec2 p = button_->measure({w, h}).preferred;
        const double y = snap_half((h - p.y) / 2, s);
        button = {w - p.x, y, w, y + p.y};
        button_->set_bounds(button);
        // The button's width is taken off both sides, which keeps the label's centre at the row's
        // centre: with a row of 200 and a button of 30 the frame is 30 to 170, centred at 100.
        frame = {p.x, 0, w - p.x, h};
    }
    if (label_) {
        const double fw = frame.x1 - frame.x0;
        const vec2 p = label_->measure({fw, h}).preferred;
        const double x = frame.x0 + snap_half((fw - p.x) / 2, s);
        const double y = snap_half((h - p.y) / 2, s);
        rect r{x, y, x + p.x, y + p.y};
        // A label wider than the frame sticks out on both sides. In that row a label of 160 spans
        // 20 to 180 and is cut at 170, where the button begins; its left edge stays at 20.
        if (button_ && r.x1 > button.x0 && r.x0 < button.x1)
            r.x1 = button.x0;
        label_->set_bounds(r);
    }
}

SP<control> label_with_button_container_builder::make() {
    SP<label_with_button_container_control> c(new label_with_button_container_control);
    update(*c);
    return c;
}

void label_with_button_container_builder::update(control& existing) {
    auto& c = static_cast<label_with_button_container_control&>(existing);
    c.set_label(create_or_update_child(label.get(), c.label()));
    c.set_button(create_or_update_child(button.get(), c.button()));
}

bool label_with_button_container_builder::accepts(control* existing) {
    return dynamic_cast<label_with_button_container_control*>(existing) != nullptr;
}
