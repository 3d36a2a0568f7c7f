// The minimap's properties and its following of the main view.
#include "text/view/extras/skyline_minimap_control.h"

#include "text/buffer/view/text_buffer_view.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_kinds.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives the minimap control its two themable properties and keeps the small view's scroll position
// in step with the main view. The property table calls the same setters as other code, and these
// redraw only on a real change. update_viewport reads the main view's size and position and writes
// the result into the minimap's view; it has to be called again after each scroll or resize, since
// nothing here watches the main view.
property_table make_minimap_properties() {
    property_table table;
    // The default values given here repeat the member initialisers in the header; change both
    // together.
    register_property<skyline_minimap_control, rgba8>(
        table, "viewport_color", [](const skyline_minimap_control& c) { return c.viewport_color(); },
        [](skyline_minimap_control& c, rgba8 v) { c.set_viewport_color(v); }, rgba8{0x60444444u});
    register_property<skyline_minimap_control, float>(
        table, "viewport_opacity", [](const skyline_minimap_control& c) { return c.viewport_opacity(); },
        [](skyline_minimap_control& c, float v) { c.set_viewport_opacity(v); }, 1.0f);
    return table;
}

} // namespace

// The record is built on the first call and then shared by every minimap control, with the base
// control's record as its parent.
const control_class_info& skyline_minimap_control::class_record() {
    static const control_class_info record =
        make_class_record("skyline_minimap_control", make_minimap_properties(), &control::class_record());
    return record;
}

const control_class_info& skyline_minimap_control::get_class_record() const {
    return class_record();
}

skyline_minimap_control::skyline_minimap_control(SP<TextBufferView> minimap, SP<TextBufferView> main)
    : minimap_(std::move(minimap)), main_(std::move(main)) {}

void skyline_minimap_control::set_viewport_color(rgba8 colour) {
    if (colour == viewport_color_)
        return;
    viewport_color_ = colour;
    invalidate();
}

void skyline_minimap_control::set_viewport_opacity(float opacity) {
    if (opacity == viewport_opacity_)
        return;
    viewport_opacity_ = opacity;
    invalidate();
}

void skyline_minimap_control::update_viewport() {
    TextBufferView& m = *minimap_;
    TextBufferView& v = *main_;
    // The width goes first because the minimap's layout extent, read below, depends on it.
    m.set_view_width(v.view_width());
    // The view's line height holds the font's and both paddings.
    const double s = v.line_height() * 0.5;
    vertical_factor_ = s;
    const double h = height();
    const double main_height = v.layout_extent().y;
    const double main_viewport = v.viewport_size.y;
    const double mini_height = m.layout_extent().y;
    double y = 0;
    // When the main text is as tall as its viewport there is nothing to scroll, and y stays 0
    // instead of being divided by almost zero.
    if (!(std::abs(main_height - main_viewport) < 0.001 || std::abs(mini_height - (s - h)) < 0.001))
        y = std::max(0.0, mini_height / s - h) *
            std::min(1.0, v.displayed_position.y / (main_height - main_viewport));
    const double x = follows_horizontal_scroll ? v.displayed_position.x / s : 0;
    const vec2 p{std::floor(x), std::floor(y)};
    // Displayed and target position get the same whole-number point, so the minimap has no
    // distance left to scroll.
    m.displayed_position = p;
    m.target_position = p;
    invalidate();
}
