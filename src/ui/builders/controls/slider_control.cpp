// The slider's geometry, painting, pointer handling, drag and keyboard command.
#include "ui/builders/controls/slider_control.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/json/json_value.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/drag_handler.h"
#include "ui/controls/tree/window.h"

namespace {

// Used both over the puck and during a drag, so the cursor stays the same when the pointer runs
// off the puck.
constexpr int32_t horizontal_resize_cursor = 24;

double puck_side() {
    return ui_scaled(12);
}

// The last argument of each registration equals the member's initial value in the class; change
// the two together.
property_table make_slider_properties() {
    property_table table;
    register_property<slider_control, rgba8>(
        table, "track_color", [](const slider_control& s) { return s.track_color(); },
        [](slider_control& s, rgba8 c) { s.set_track_color(c); }, rgba8{0xFF000000});
    register_property<slider_control, rgba8>(
        table, "puck_color", [](const slider_control& s) { return s.puck_color(); },
        [](slider_control& s, rgba8 c) { s.set_puck_color(c); }, rgba8{0xFFFFFFFF});
    register_property<slider_control, rgba8>(
        table, "puck_border_color", [](const slider_control& s) { return s.puck_border_color(); },
        [](slider_control& s, rgba8 c) { s.set_puck_border_color(c); }, rgba8{0xFFFFFFFF});
    register_property<slider_control, double>(
        table, "max_width", [](const slider_control& s) { return s.max_width(); },
        [](slider_control& s, double w) { s.set_max_width(w); }, 0.0);
    return table;
}

// Follows the pointer from a press until the left button is released.
class slider_drag_handler final : public drag_handler {
public:
    slider_drag_handler(slider_control& slider, vec2 grab_offset, rect puck)
        : slider_(&slider), grab_offset_(grab_offset), puck_(puck) {}

    // A left button event with a click count of 0 is the release and ends the drag. Other button
    // events are swallowed, so they start nothing else while the puck is held.
    drag_answer pointer_event(const px_event_t& event) override {
        if (event.kind == px_event_mouse_button)
            return event.button.button == px_button_left && event.button.click_count == 0
                       ? drag_answer::finished
                       : drag_answer::handled;
        if (event.kind != px_event_mouse_move)
            return drag_answer::not_taken;
        // There is no value while the slider has no room to slide; the move is still consumed.
        if (const std::optional<double> v =
                slider_->value_at_pointer(event.move.position, grab_offset_, puck_))
            slider_->set_slider_value(*v);
        return drag_answer::handled;
    }
    int cursor() override { return horizontal_resize_cursor; }

private:
    // Holds a reference, so the slider outlives the drag even if it is taken out of the tree
    // meanwhile.
    SP<slider_control> slider_;
    vec2 grab_offset_;
    // The puck as it was when the drag began; value_at_pointer reads only its width.
    rect puck_;
};

// A missing key or a value of another type gives none, which callers can tell apart from an
// explicit false.
std::optional<bool> bool_argument(const value& args, const char* key) {
    if (!args.is_object())
        return std::nullopt;
    const auto found = args.members().find(key);
    if (found == args.members().end() || !found->second.is_boolean())
        return std::nullopt;
    return found->second.boolean_value();
}

// "adjust_slider": {"forward": bool, "jump_to_end": bool} moves the value by 0.05 or to an end.
class adjust_slider_command final : public command {
public:
    explicit adjust_slider_command(slider_control& slider) : slider_(slider) {}
    const char* name() const override { return "adjust_slider"; }
    using command::run;
    void run(const value& args) override {
        // The direction is required: without it the command does nothing and the callback is not
        // called.
        const std::optional<bool> forward = bool_argument(args, "forward");
        if (!forward)
            return;
        double v = 0;
        // Optional, with a missing flag read as false. A step is cut at the ends, so 0.98 moved
        // forward becomes 1, not 1.03.
        if (bool_argument(args, "jump_to_end").value_or(false))
            v = *forward ? 1 : 0;
        else
            v = std::clamp(slider_.slider_value() + (*forward ? 0.05 : -0.05), 0.0, 1.0);
        slider_.set_slider_value(v);
    }

private:
    // A plain reference, so the slider must outlive the command.
    slider_control& slider_;
};

} // namespace

// NaN is tested first because std::clamp would let it through. The callback is not called for the
// initial value.
slider_control::slider_control(double value, std::function<void(double)> on_change)
    : value_(std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0)), on_change_(std::move(on_change)) {}

const control_class_info& slider_control::class_record() {
    static const control_class_info record =
        make_class_record("slider_control", make_slider_properties(), &control::class_record());
    return record;
}

const control_class_info& slider_control::get_class_record() const {
    return class_record();
}

// Does not clamp, so callers must pass 0 to 1, as the drag, click and command do. There is no
// check for an equal value either: the callback runs on each call. The value is stored first, so a
// callback that reads slider_value sees the new one.
void slider_control::set_slider_value(double v) {
    value_ = v;
    if (on_change_)
        on_change_(v);
    mark_layout_dirty();
    invalidate();
}

void slider_control::set_track_color(rgba8 c) {
    if (c == track_color_)
        return;
    track_color_ = c;
    invalidate();
}

void slider_control::set_puck_color(rgba8 c) {
    if (c == puck_color_)
        return;
    puck_color_ = c;
    invalidate();
}

void slider_control::set_puck_border_color(rgba8 c) {
    if (c == puck_border_color_)
        return;
    puck_border_color_ = c;
    invalidate();
}

// Compares scaled widths, as the member holds the scaled one. The parent is told because the
// preferred width changes.
void slider_control::set_max_width(double w) {
    const double scaled = ui_scaled(w);
    if (scaled == max_width_)
        return;
    max_width_ = scaled;
    if (parent())
        parent()->child_measure_changed(this);
}

// The puck travels over the width less its own side, so it stays inside at both ends. With a width
// of 212, a puck of 12 and a value of 0.25 it spans 50 to 62.
rect slider_control::puck_rect() const {
    const double p = puck_side();
    const double x = value_ * (width() - p);
    const double h = height();
    return {x, h / 2 - p / 2, x + p, h / 2 + p / 2};
}

// Edges are rounded down and the right and bottom ones excluded: a puck from 50.6 to 62.6 is hit
// from 50 up to, but not including, 62.
bool slider_control::hits_puck(vec2 point) const {
    const rect r = puck_rect();
    return std::floor(r.x0) <= point.x && point.x < std::floor(r.x1) && std::floor(r.y0) <= point.y &&
           point.y < std::floor(r.y1);
}

// The inverse of puck_rect. For a slider 212 wide starting at 100 in the window, a puck of 12 and
// a grab offset of 6, a pointer at 156 gives (156 - 6 - 100) / 200 = 0.25. The vertical position
// plays no part.
std::optional<double> slider_control::value_at_pointer(vec2 pointer, vec2 grab_offset,
                                                       const rect& puck) const {
    const double room = width() - (puck.x1 - puck.x0);
    // A slider no wider than its puck (before layout, or squeezed) would divide by nothing.
    if (!(room > 0))
        return std::nullopt;
    const double v = (pointer.x - grab_offset.x - bounds_in_window().x0) / room;
    // std::clamp would return NaN unchanged, and it would then be stored as the value.
    if (std::isnan(v))
        return std::nullopt;
    return std::clamp(v, 0.0, 1.0);
}

bool slider_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button || event.button.button != px_button_left ||
        event.button.click_count == 0)
        return control::handle_event(event);
    const vec2 origin{bounds_in_window().x0, bounds_in_window().y0};
    const vec2 pointer = event.button.position;
    rect puck = puck_rect();
    // A press beside the puck first brings the puck's middle under the pointer, as far as the ends
    // allow, and then drags like a press on it.
    if (!hits_puck({pointer.x - origin.x, pointer.y - origin.y})) {
        if (const std::optional<double> v = value_at_pointer(pointer, {(puck.x1 - puck.x0) / 2, 0}, puck))
            set_slider_value(*v);
        // The puck has moved, so the grab offset below must be measured from its new place; with
        // the old one the first move would make it jump.
        puck = puck_rect();
    }
    // Without a window there is no drag, but the click's new value stands.
    if (window()) {
        const vec2 grab{pointer.x - origin.x - puck.x0, pointer.y - origin.y - puck.y0};
        const SP<drag_handler> handler(new slider_drag_handler(*this, grab, puck));
        window()->begin_drag(handler.get());
    }
    return true;
}

// Off the puck the cursor argument is left untouched.
bool slider_control::cursor_at(vec2 point, int32_t& cursor) {
    if (!hits_puck(point))
        return false;
    cursor = horizontal_resize_cursor;
    return true;
}

void slider_control::draw(px_render_context& context, rect) {
    const double h = height();
    vec2 a{0, h / 2};
    vec2 b{width(), h / 2};
    line_style track;
    track.color = track_color_;
    track.width = float(ui_scaled(2));
    track.antialias = true;
    context.draw_line(&a, &b, track);
    rect puck = puck_rect();
    // Half of the puck's side of 12, which turns the square into a circle. The puck is drawn after
    // the track to cover it.
    const auto radius = float(ui_scaled(6));
    float radii[4] = {radius, radius, radius, radius};
    border_style border;
    const argb_color edge = color_to_argb(color::from_rgba8(puck_border_color_));
    for (int side = 0; side < 4; ++side) {
        border.widths[side] = 2;
        border.colors[side] = edge;
    }
    context.draw_rounded_rect(&puck, puck_color_, radii, &border);
}

// The space offered is ignored. max_width_ is already scaled, so only the default of 128 is scaled
// here; 0 means that no width was set.
measure_result slider_control::measure(vec2) {
    measure_result m;
    m.minimum = {0, 0};
    m.preferred = {max_width_ != 0 ? max_width_ : ui_scaled(128), ui_scaled(12)};
    return m;
}

void slider_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    // The base class's commands come first in the list, the slider's own after them.
    control::create_commands(list);
    list.push_back(std::make_unique<adjust_slider_command>(*this));
}
