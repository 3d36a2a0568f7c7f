// The focus highlight's control, its fading animation and its drawing.
#include "ui/builders/effects/focus_highlight.h"

#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/focus.h"

#include <algorithm>
#include <cmath>

namespace {

// Marks the control that has the focus with a frame that fades out. show_focus_highlight follows
// the focus chain to its end, adds a child control there that carries the themed colours and time,
// and starts an animation on the same control. The animation reads those values from the child as
// it runs, draws over the focused control, and stops when time is up or focus leaves. Destroying
// the animation removes the child, so the two share one lifetime.
property_table make_highlight_properties() {
    property_table table;
    register_property<focus_highlight_control, rgba8>(
        table, "highlight_color", [](const focus_highlight_control& c) { return c.highlight_color; },
        [](focus_highlight_control& c, rgba8 v) { c.highlight_color = v; }, rgba8{0x66D69E5Eu});
    register_property<focus_highlight_control, rgba8>(
        table, "highlight_border_color",
        [](const focus_highlight_control& c) { return c.highlight_border_color; },
        [](focus_highlight_control& c, rgba8 v) { c.highlight_border_color = v; }, rgba8{0xFFD69E5Eu});
    register_property<focus_highlight_control, double>(
        table, "highlight_time", [](const focus_highlight_control& c) { return c.highlight_time; },
        [](focus_highlight_control& c, double v) { c.highlight_time = v; }, 1.0);
    return table;
}

// The drawing interface's border colours keep blue in the lowest byte.
argb_color faded(rgba8 c, double fade) {
    // The fade must lie between 0 and 1 so that alpha stays within its byte. The product is cut to
    // a whole number: alpha 102 at a fade of 0.5 gives 51.
    const auto alpha = uint32_t(double(c.alpha()) * fade);
    return argb_color{(alpha << 24) | (c.red() << 16) | (c.green() << 8) | c.blue()};
}

void frame(px_render_context& context, rect r, double width, argb_color colour) {
    float radii[4];
    border_style border;
    for (int i = 0; i < 4; ++i) {
        radii[i] = float(width);
        border.widths[i] = float(width);
        border.colors[i] = colour;
    }
    // The fill has zero alpha, so only the border is drawn and the control's content shows through
    // the middle.
    context.draw_rounded_rect(&r, rgba8{0}, radii, &border);
}

} // namespace

const control_class_info& focus_highlight_control::class_record() {
    static const control_class_info record =
        make_class_record("focus_highlight_control", make_highlight_properties(), &control::class_record());
    return record;
}

const control_class_info& focus_highlight_control::get_class_record() const {
    return class_record();
}

focus_highlight_animation::focus_highlight_animation(double start, SP<focus_highlight_control> highlight,
                                                     void* context)
    : start_(start), highlight_(std::move(highlight)), context_(context) {}

focus_highlight_animation::~focus_highlight_animation() {
    // The parent is null when the highlight was already taken off. The animation's own reference
    // keeps the highlight alive during the removal.
    if (control* parent = highlight_->parent())
        parent->remove_child(highlight_.get());
}

bool focus_highlight_animation::advance(double time) {
    control* parent = highlight_->parent();
    // Returning false ends the animation. The end time itself already counts as over.
    if (!parent || !is_focused(*parent) || time >= start_ + highlight_->highlight_time)
        return false;
    // Focus has moved further down since the start, so a new highlight with a fresh start time
    // takes over there and this one ends.
    if (control* deeper = parent->focused_child()) {
        show_focus_highlight(*deeper, context_);
        return false;
    }
    return true;
}

double focus_highlight_animation::fade(double time) const {
    // The fade fills the last quarter second, and multiplying by 4 maps it to 0..1. With a
    // highlight_time of 1, d is 0.75; at 0.875 s u is 0.5 and the result is 1 - 2 * 0.25 = 0.5. A
    // highlight_time below 0.25 makes d 0, so fading starts at once.
    const double d = std::max(0.0, highlight_->highlight_time - 0.25);
    const double u = std::max(0.0, time - start_ - d) * 4;
    return std::max(0.0, 1 - (3 - 2 * u) * u * u);
}

void focus_highlight_animation::draw_over(px_render_context& context, rect) {
    control* parent = highlight_->parent();
    if (!parent)
        return;
    const double f = fade(animation_time());
    // Only the visible part of the focused control is framed, in its own coordinates.
    const rect visible = parent->visible_bounds_in_window();
    const rect own = parent->bounds_in_window();
    // Both rectangles are in window coordinates, so subtracting the control's origin makes them
    // local. A control at {100, 50, 300, 90} whose top 10 units are hidden gives {0, 10, 200, 40}.
    rect r{visible.x0 - own.x0, visible.y0 - own.y0, visible.x1 - own.x0, visible.y1 - own.y0};
    const double band = ui_scaled(4);
    const double line = snap_round(ui_scale);
    frame(context, r, band, faded(highlight_->highlight_color, f));
    // Moves the thin line to the inner edge of the band: with a band of 4 and a line of 1 the
    // inset is 3, so the line covers the band's last unit. It is drawn second because it lies on
    // top of the band.
    const double inset = band - line;
    r = {r.x0 + inset, r.y0 + inset, r.x1 - inset, r.y1 - inset};
    frame(context, r, line, faded(highlight_->highlight_border_color, f));
}

void show_focus_highlight(control& from, void* context) {
    control* leaf = &from;
    while (control* next = leaf->focused_child())
        leaf = next;
    SP<focus_highlight_control> highlight = make_sp<focus_highlight_control>();
    // The highlight needs its parent before the animation runs, since advance ends at once without
    // one.
    leaf->add_child(highlight.get());
    // The start comes from the same clock that draw_over reads, which fade relies on when it
    // subtracts the two.
    leaf->add_animation(std::make_unique<focus_highlight_animation>(animation_time(), highlight, context));
}
