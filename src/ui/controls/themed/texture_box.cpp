// Texture boxes: their property class, setters and drawing.
#include "ui/controls/themed/texture_box.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"
#include "render/drawing_utils.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/tree/control.h"

namespace {

// Draws a texture into a rectangle, either whole or cut into nine cells whose borders keep their
// thickness while the middle stretches. The property table ties names to getters, setters and
// defaults, so themes and callers go through the same setters. A setter ignores an unchanged value
// and otherwise asks the owner for a redraw where the drawn result may differ. The box holds one
// reference to its current texture, exchanged in set_texture and given back by the destructor.
property_table make_box_properties() {
    property_table table;
    register_property<texture_box, uint32_t>(
        table, "texture", [](const texture_box& b) { return b.texture(); },
        [](texture_box& b, uint32_t id) { b.set_texture(id); }, 0u);
    register_property<texture_box, rgba8>(
        table, "tint", [](const texture_box& b) { return b.tint(); },
        [](texture_box& b, rgba8 tint) { b.set_tint(tint); }, rgba8{0xFFFFFFFF});
    // The last argument is the default: a box reset to 0 draws with zero alpha until something
    // raises its opacity.
    register_property<texture_box, float>(
        table, "opacity", [](const texture_box& b) { return b.opacity(); },
        [](texture_box& b, float opacity) { b.set_opacity(opacity); }, 0.0f);
    register_property<texture_box, bool>(
        table, "draw_center", [](const texture_box& b) { return b.draw_center(); },
        [](texture_box& b, bool draw) { b.set_draw_center(draw); }, true);
    register_property<texture_box, rect>(
        table, "inner_margin", [](const texture_box& b) { return b.inner_margin(); },
        [](texture_box& b, rect margin) { b.set_inner_margin(margin); }, rect{});
    register_property<texture_box, bool>(
        table, "repeat", [](const texture_box& b) { return b.repeat(); },
        [](texture_box& b, bool repeat) { b.set_repeat(repeat); }, false);
    return table;
}

// Destination and source edges of one axis of the nine cells.
struct cell_edges {
    // Four edges bound three cells; cell k runs from edge k to edge k + 1.
    double destination[4];
    double source[4];
};

// The same cuts in two units. Destination 0 to 100 with scaled margins 10 and 20 gives 0, 10, 80,
// 100, while source 0 to 64 with margins 5 and 10 gives 0, 5, 54, 64.
cell_edges edges(double d0, double d1, double near_scaled, double far_scaled, double s0, double s1,
                 double near, double far) {
    return {{d0, d0 + near_scaled, d1 - far_scaled, d1}, {s0, s0 + near, s1 - far, s1}};
}

} // namespace

const control_class_info& texture_box::class_record() {
    // The null parent ends the class chain here, as a texture box inherits no properties.
    static const control_class_info record = make_class_record("texture_box", make_box_properties(), nullptr);
    return record;
}

texture_box::~texture_box() {
    if (texture_ != 0)
        px_release_texture(texture_);
}

void texture_box::changed() {
    if (owner_)
        owner_->invalidate();
}

void texture_box::set_texture(uint32_t id) {
    if (id == texture_)
        return;
    // Id 0 means no texture and is never retained or released. The early return above keeps the
    // count balanced when the same id is set again.
    if (id != 0)
        px_retain_texture(id);
    if (texture_ != 0)
        px_release_texture(texture_);
    texture_ = id;
    changed();
}

void texture_box::set_tint(rgba8 tint) {
    if (tint == tint_)
        return;
    tint_ = tint;
    // Under an override the drawn colour stays the same, so no redraw is needed; the stored tint
    // shows once the override is lifted.
    if (tint_override_ == no_tint_override)
        changed();
}

void texture_box::set_tint_override(uint32_t packed) {
    if (packed == tint_override_)
        return;
    // Setting no_tint_override brings the plain tint back.
    tint_override_ = packed;
    changed();
}

void texture_box::set_opacity(float opacity) {
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    changed();
}

void texture_box::set_draw_center(bool draw) {
    if (draw == draw_center_)
        return;
    draw_center_ = draw;
    changed();
}

void texture_box::set_repeat(bool repeat) {
    if (repeat == repeat_)
        return;
    repeat_ = repeat;
    changed();
}

void texture_box::set_inner_margin(const rect& margin) {
    if (margin == inner_margin_)
        return;
    inner_margin_ = margin;
    changed();
}

rgba8 texture_box::drawn_color() const {
    // An override replaces the whole tint, its alpha included, and does not blend with it.
    return tint_override_ != no_tint_override ? rgba8{tint_override_} : tint_;
}

void texture_box::draw(px_render_context& context, const rect& r, float opacity_factor) const {
    const double scale = context.device_scale();
    // The emptiness test uses the margins as drawn (UI-scaled and snapped): with the texture's own
    // margins a scale above 1 would let the cells overlap and turn inside out.
    const rect margin = snap_rect(scale, {inner_margin_.x0 * ui_scale, inner_margin_.y0 * ui_scale,
                                          inner_margin_.x1 * ui_scale, inner_margin_.y1 * ui_scale});
    // Margins that exactly fill the rectangle pass and leave a middle of zero size. Larger ones
    // draw nothing, and neither does a rectangle of negative size.
    if (margin.x0 + margin.x1 > r.x1 - r.x0 || margin.y0 + margin.y1 > r.y1 - r.y0)
        return;

    rgba8 color = drawn_color();
    // The box's opacity as this draw sees it, then the colour's alpha times it, truncated; the
    // clamp keeps opacities above 1 (or NaN) inside a byte.
    const float opacity = opacity_ * opacity_factor;
    const float alpha = static_cast<float>(color.alpha()) * opacity;
    // Alpha 200 at opacity 0.25 gives 50, and at opacity 2 it gives 400, held to 255. NaN fails
    // the comparison and becomes 0, so it never reaches the integer cast.
    const uint32_t alpha_byte = alpha > 0 ? static_cast<uint32_t>(std::min(alpha, 255.0f)) : 0;
    color.value = (color.value & 0x00FFFFFF) | (alpha_byte << 24);
    rect_style paint;
    // This has to come before the cells are cut, which start from the source range it leaves in
    // paint.
    tinted_texture_rect_style(paint, color, static_cast<int32_t>(texture_), repeat_);

    // Without margins there is nothing to keep unstretched, so one rectangle does the work of
    // nine.
    if (inner_margin_ == rect{}) {
        rect target = r;
        context.draw_rect(&target, paint);
        return;
    }

    // Destination cuts use the scaled, snapped margins and source cuts the texture's own: a margin
    // of 4 at ui_scale 1.5 covers about 6 in the rectangle but still 4 in the texture.
    const cell_edges x = edges(r.x0, r.x1, margin.x0, margin.x1, paint.source_min.x, paint.source_max.x,
                               inner_margin_.x0, inner_margin_.x1);
    const cell_edges y = edges(r.y0, r.y1, margin.y0, margin.y1, paint.source_min.y, paint.source_max.y,
                               inner_margin_.y0, inner_margin_.y1);
    context.begin_rect_batch();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row 1, column 1 is the middle cell; leaving it out draws just the frame.
            if (i == 1 && j == 1 && !draw_center_)
                continue;
            // Colour and repeat mode carry over from paint; only the source range differs per
            // cell. Neighbours share the same edge values, so no gap opens between them.
            rect_style cell = paint;
            cell.source_min = {x.source[j], y.source[i]};
            cell.source_max = {x.source[j + 1], y.source[i + 1]};
            rect target{x.destination[j], y.destination[i], x.destination[j + 1], y.destination[i + 1]};
            context.draw_rect(&target, cell);
        }
    }
    context.end_rect_batch();
}
