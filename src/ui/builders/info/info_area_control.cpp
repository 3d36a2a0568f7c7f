// The info area's slots, layout, press and hint.
#include "ui/builders/info/info_area_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/controls/registry/property_kinds.h"
#include "ui/widgets/buttons/button_press_drag_handler.h"

namespace {

// Lays out a content control with two icons and a bottom bar, runs an action on a click, and pops
// up a hint for a given key. The four slots are filled through replace, which keeps the slot and
// the child list in step. Only the content and the minimum size decide the measured size; layout
// then fits the icons and bar into whatever space results. The hint controller exists only when a
// text function was given, so each use tests for it.
property_table make_info_area_properties() {
    property_table table;
    register_property<info_area_control, vec2>(
        table, "min_size", [](const info_area_control& c) { return c.min_size(); },
        [](info_area_control& c, vec2 v) { c.set_min_size(v); }, vec2{0, 0});
    register_property<info_area_control, vec2>(
        table, "icon_spacing", [](const info_area_control& c) { return c.icon_spacing(); },
        [](info_area_control& c, vec2 v) { c.set_icon_spacing(v); }, vec2{0, 0});
    return table;
}

// A press of the left button starts a press tracker that runs the action on a release over the
// control; presses and releases of the left button are taken even without an action.
bool handle_press(control& c, const px_event_t& event, const std::function<void()>& action) {
    if (event.button.button != px_button_left)
        return false;
    // Only an event with a click count, a live window and an action starts the tracker. Other left
    // button events fall through and are still reported as handled.
    if (event.button.click_count > 0 && c.window() && action) {
        const SP<drag_handler> handler(new button_press_drag_handler(c, action));
        c.window()->begin_drag(handler.get());
    }
    return true;
}

// The child at its preferred size, centred in r.
void centre_in_rect(control& child, const rect& r) {
    const vec2 size{r.x1 - r.x0, r.y1 - r.y0};
    const vec2 p = child.measure(size).preferred;
    // Rounding down keeps the offset whole: a child 25 wide in a span from 10 to 50 gets floor(15
    // / 2) = 7 and lies from 17 to 42. A child larger than the span gets a negative offset and
    // sticks out on both sides.
    const double x = r.x0 + std::floor((size.x - p.x) / 2);
    const double y = r.y0 + std::floor((size.y - p.y) / 2);
    child.set_bounds({x, y, x + p.x, y + p.y});
}

} // namespace

bool clickable_hint_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return hint_control::handle_event(event);
    // Mouse buttons don't reach the base class, even when the press handler declines them.
    return handle_press(*this, event, on_click);
}

info_area_control::info_area_control(window_factory* factory, timer_scheduler* scheduler,
                                     std::function<const char*()> hint_class,
                                     std::function<std::string()> hint_text, std::function<void()> hint_click)
    : hint_class_(std::move(hint_class)), hint_text_(std::move(hint_text)),
      hint_click_(std::move(hint_click)) {
    if (!hint_text_)
        return;
    // The hint is made when it is about to be shown, so its text and class are asked for at that
    // moment. The function captures this control, which must outlive the controller's use of it.
    hints_ = new hint_controller(
        factory, scheduler, this,
        [this]() -> SP<hint_control> {
            SP<clickable_hint_control> hint(new clickable_hint_control);
            hint->set_text(hint_text_());
            // The class text is kept by pointer, so the function must return text that lives at
            // least as long as the hint.
            hint->set_class(hint_class_ ? hint_class_() : nullptr);
            hint->on_click = hint_click_;
            return hint;
        },
        1000, 1500);
}

info_area_control::~info_area_control() {
    // Hidden while the members are still alive, since the hint's functions and owner belong to
    // this control.
    if (hints_)
        hints_->hide_hint();
}

const control_class_info& info_area_control::class_record() {
    static const control_class_info record =
        make_class_record("info_area_control", make_info_area_properties(), &themed_control::class_record());
    return record;
}

const control_class_info& info_area_control::get_class_record() const {
    return class_record();
}

void info_area_control::replace(SP<control>& slot, SP<control> c) {
    if (slot == c)
        return;
    // The old child may already have moved to another parent, and then it must not be removed
    // here. This comes before the slot is overwritten, because the slot may hold the last
    // reference. A null replacement just empties the slot.
    if (slot && slot->parent() == this)
        remove_child(slot.get());
    slot = std::move(c);
    if (slot)
        add_child(slot.get());
    mark_layout_dirty();
}

void info_area_control::set_content(SP<control> c) {
    // Compared before the move, which leaves c empty. Only this setter tells the parent, because
    // the other slots don't enter the measured size.
    const bool changed = c != content_;
    replace(content_, std::move(c));
    if (changed && parent())
        parent()->child_measure_changed(this);
}

void info_area_control::set_bottom_bar(SP<control> c) {
    replace(bottom_bar_, std::move(c));
}

void info_area_control::set_left_icon(SP<control> c) {
    replace(left_icon_, std::move(c));
}

void info_area_control::set_right_icon(SP<control> c) {
    replace(right_icon_, std::move(c));
}

void info_area_control::set_min_size(vec2 size) {
    set_scaled_measure_input(min_size_, size);
}

void info_area_control::set_icon_spacing(vec2 spacing) {
    set_scaled_measure_input(icon_spacing_, spacing);
}

void info_area_control::set_hint_target(const void* key) {
    // The key is only compared, never read through. Setting the same key again does nothing, so a
    // hint that was closed doesn't come back on each update.
    if (key == hint_key_ || !hints_)
        return;
    hint_key_ = key;
    // The text function can be called without a test, because hints_ exists only when it was
    // given. A key whose text is empty hides the hint.
    if (key && !hint_text_().empty())
        hints_->show_hint();
    else
        hints_->hide_hint();
}

bool info_area_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return themed_control::handle_event(event);
    return handle_press(*this, event, on_click);
}

measure_result info_area_control::measure(vec2 available) {
    const rect& m = content_margin();
    const vec2 margins{m.x0 + m.x1, m.y0 + m.y1};
    vec2 content;
    if (content_)
        content = content_->measure({available.x - margins.x, available.y - margins.y}).preferred;
    // The minimum applies to the content and the margins are added after: a minimum of {200, 20},
    // content of {120, 30} and margins of 5 on each edge give {210, 40}.
    const vec2 size{std::max(min_size_.x, content.x) + margins.x,
                    std::max(min_size_.y, content.y) + margins.y};
    measure_result r;
    r.minimum = size;
    r.preferred = size;
    return r;
}

void info_area_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
    mark_layout_dirty();
}

void info_area_control::on_window_changed() {
    themed_control::on_window_changed();
    // The hint's window was opened for the previous owner window, so it can't stay when this
    // control changes windows.
    if (hints_)
        hints_->hide_hint();
}

void info_area_control::on_layout() {
    themed_control::on_layout();
    const double w = width(), h = height();
    const rect& m = content_margin();
    if (content_)
        centre_in_rect(*content_, {m.x0, m.y0, w - m.x1, h - m.y1});
    if (bottom_bar_) {
        // The bar takes its minimum height and the full width at the bottom edge, ignoring the
        // content margin.
        const double bar = bottom_bar_->measure({0, 0}).minimum.y;
        bottom_bar_->set_bounds({0, h - bar, w, h});
    }
    // The vertical spacing is taken only from the top, which moves the icons down by about half of
    // it. With height 40, no margins and a spacing of 4, an icon 16 high lies from 14 to 30
    // instead of 12 to 28.
    const rect icons{icon_spacing_.x, m.y0 + icon_spacing_.y, w - icon_spacing_.x, h - m.y1};
    if (left_icon_) {
        // Centring supplies the size and vertical position; the horizontal position is then
        // replaced to put the icon at its edge. With width 200, spacing 6 and icons 16 wide, the
        // left one covers 6 to 22 and the right one 178 to 194.
        centre_in_rect(*left_icon_, icons);
        const rect b = left_icon_->bounds();
        left_icon_->set_bounds({icon_spacing_.x, b.y0, icon_spacing_.x + (b.x1 - b.x0), b.y1});
    }
    if (right_icon_) {
        centre_in_rect(*right_icon_, icons);
        const rect b = right_icon_->bounds();
        right_icon_->set_bounds({w - icon_spacing_.x - (b.x1 - b.x0), b.y0, w - icon_spacing_.x, b.y1});
    }
}
