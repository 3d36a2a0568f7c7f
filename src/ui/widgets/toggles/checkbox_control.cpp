// Check boxes: toggling, their command, measure and layout.
#include "ui/widgets/toggles/checkbox_control.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/labels/label_control.h"

namespace {

property_table make_checkbox_properties() {
    property_table table;
    register_property<checkbox_control, double>(
        table, "box_margin", [](const checkbox_control& c) { return c.box_margin(); },
        [](checkbox_control& c, double margin) { c.set_box_margin(margin); }, 6.0);
    return table;
}

// Adds opposite insets into the room a margin takes on each axis: a margin of {2, 3, 4, 5} gives
// {6, 8}.
vec2 margin_size(const rect& margin) {
    return {margin.x0 + margin.x1, margin.y0 + margin.y1};
}

} // namespace

// The box has to be a child before it can become the focused one. set_checked runs last, once the
// box is in place.
checkbox_control::checkbox_control(bool checked) : box_margin_(ui_scaled(6)), box_(new themed_control) {
    box_->set_class("checkbox_box_control");
    add_child(box_.get());
    focus(*box_, this);
    set_checked(checked);
}

const control_class_info& checkbox_control::class_record() {
    // Built on the first call, after the parent class's record, so the order in which files
    // initialize their statics does not matter.
    static const control_class_info record =
        make_class_record("checkbox_control", make_checkbox_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& checkbox_control::get_class_record() const {
    return class_record();
}

// The attribute bit is the only store of the state; there is no separate flag to keep in step with
// it.
bool checkbox_control::checked() const {
    return attributes() & theme_attribute::checked;
}

void checkbox_control::set_checked(bool checked) {
    set_attributes(theme_attribute::checked, checked, true);
}

bool checkbox_control::disabled() const {
    return attributes() & theme_attribute::disabled;
}

void checkbox_control::set_disabled(bool disabled) {
    set_attributes(theme_attribute::disabled, disabled, true);
}

// Without a call here label_ stays null, which measure and on_layout both allow for. Later calls
// reuse the same label.
void checkbox_control::set_label(const std::string& text) {
    if (label_) {
        label_->set_text(text);
        return;
    }
    label_ = SP<label_control>(new label_control(text));
    add_child(label_.get());
}

void checkbox_control::set_box_margin(double margin) {
    // The comparison is between scaled values, as box_margin_ holds the scaled one. An unchanged
    // margin therefore costs no new layout of the parent.
    const double scaled = ui_scaled(margin);
    if (scaled == box_margin_)
        return;
    box_margin_ = scaled;
    if (parent())
        parent()->child_measure_changed(this);
}

// Mouse presses and the command both end here, so the disabled test covers both.
void checkbox_control::toggle() {
    if (disabled())
        return;
    if (on_toggle) {
        // Copied: the callback may replace itself.
        const toggle_callback decide = on_toggle;
        // The callback gets the state before the toggle, and its answer is stored as it is. It may
        // answer true each time, as the radio button list does, and the box then stays checked.
        set_checked(decide(checked()));
    } else {
        toggle_attributes(theme_attribute::checked, true);
    }
    focus(*this);
}

bool checkbox_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return control::handle_event(event);
    if (event.button.button != px_button_left)
        return false;
    // A release arrives with a count of 0: it is consumed but does not toggle. Any positive count
    // toggles, so the second press of a double click toggles again.
    if (event.button.click_count > 0)
        toggle();
    return true;
}

measure_result checkbox_control::measure(vec2 available) {
    const vec2 m = margin_size(content_margin());
    const vec2 b = margin_size(box_->content_margin());
    // The box has no content of its own, so its content margin is its whole size. With a gap of 6,
    // a box margin of 8 on each side and an own margin of 2, the base width is 6 + 16 + 4 = 26.
    // The gap is counted even without a caption.
    const vec2 base{box_margin_ + b.x + m.x, b.y + m.y};
    measure_result result;
    result.minimum = result.preferred = base;
    // The reference in label_ does not prove that the label is still a child here. One that was
    // moved to another parent is neither measured nor placed.
    if (label_ && label_->parent() == this) {
        const measure_result caption = label_->measure({available.x - base.x, available.y - base.y});
        result.minimum = result.preferred = {base.x + caption.minimum.x, std::max(caption.minimum.y, base.y)};
    }
    return result;
}

// The check box's own size depends on its caption, so the change has to travel on to the parent
// after the local layout is marked.
void checkbox_control::child_measure_changed(control*) {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void checkbox_control::on_layout() {
    themed_control::on_layout();
    const rect& margin = content_margin();
    const vec2 b = margin_size(box_->content_margin());
    const double s = dpi_scale();
    const double mid = height() / 2;
    // Rounds down to a whole device pixel: at scale 1.5, 10.5 becomes 15.75, then 15, and comes
    // back as 10.
    const auto snapped = [s](double v) { return std::floor(v * s) / s; };
    // Centres the box vertically: in a height of 30, a box 16 high runs from 7 to 23 before
    // snapping.
    box_->set_bounds({margin.x0, snapped(mid - b.y / 2), margin.x0 + b.x, snapped(mid + b.y / 2)});
    if (!label_ || label_->parent() != this)
        return;
    const double x0 = margin.x0 + b.x + box_margin_;
    // The caption may use what is left of the width after the box, the gap and the right margin.
    // It then gets its preferred size, not the whole remainder.
    const vec2 caption =
        label_->measure({width() - margin.x1 - x0, height() - margin.y0 - margin.y1}).preferred;
    label_->set_bounds({x0, snapped(mid - caption.y / 2), x0 + caption.x, snapped(mid + caption.y / 2)});
}

bool checkbox_control::is_focusable() {
    return !disabled();
}

void checkbox_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_control::create_commands(list);
    // The command captures this, so it must not run after the check box is gone.
    list.push_back(std::make_unique<bound_command>("toggle_selected", [this] { toggle(); }));
}
