// Themed controls: their property class, layers, tints, measure and drawing.
#include "ui/controls/themed/themed_control.h"

#include <cmath>

#include "platform/pixel_snap.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme_attributes.h"

namespace {

// Implements a control drawn from a stack of texture layers and exposes its state to themes
// through a property table. Theme values and code arrive through the same setters, which store the
// value and then redraw, recompute tints or ask for layout, depending on what it affects. Tint
// colour, modifier and index all end in update_layer_tints, which writes the overrides into the
// layers. The draw method reads those layers, and the hit test fills its alpha mask through the
// same method; layout drops that mask.
template <int N>
const texture_box& read_layer(const themed_control& c) {
    return c.layer(N);
}
template <int N>
texture_box& change_layer(themed_control& c) {
    return c.layer(N);
}

// N is a template argument, so each layer gets plain accessor functions that need no captured
// index; N = 2 registers "layer2".
template <int N>
void register_layer(property_table& table) {
    register_compound_property<themed_control, texture_box>(
        table, "layer" + std::to_string(N), &read_layer<N>, &change_layer<N>, texture_box::class_record());
}

property_table make_themed_properties() {
    property_table table;
    register_layer<0>(table);
    register_layer<1>(table);
    register_layer<2>(table);
    register_layer<3>(table);
    // The last argument of each registration is the default, equal to the member's initial value
    // in the class. Keep the two in step, because a theme reset puts the default back.
    register_property<themed_control, rect>(
        table, "content_margin", [](const themed_control& c) { return c.content_margin(); },
        [](themed_control& c, rect margin) { c.set_content_margin(margin); }, rect{});
    register_property<themed_control, float>(
        table, "hit_test_level", [](const themed_control& c) { return c.hit_test_level(); },
        [](themed_control& c, float level) { c.set_hit_test_level(level); }, 0.0f);
    register_property<themed_control, bool>(
        table, "blur", [](const themed_control& c) { return c.blur(); },
        [](themed_control& c, bool blur) { c.set_blur(blur); }, false);
    register_property<themed_control, int32_t>(
        table, "tint_index", [](const themed_control& c) { return c.tint_index(); },
        [](themed_control& c, int32_t index) { c.set_tint_index(index); }, -1);
    register_property<themed_control, rgba8>(
        table, "tint_modifier", [](const themed_control& c) { return c.tint_modifier(); },
        [](themed_control& c, rgba8 modifier) { c.set_tint_modifier(modifier); }, rgba8{0});
    return table;
}

// Rounds to nearest: 0.5 gives 127.5 + 0.5, so 128. Expects 0 to 1; the mask keeps a larger result
// out of the neighbouring channel but does not clamp it.
uint32_t channel_byte(float c) {
    return static_cast<uint32_t>(c * 255 + 0.5f) & 0xFF;
}

} // namespace

rect rect_to_device_pixels(const rect& r) {
    return {std::round(r.x0 * ui_scale), std::round(r.y0 * ui_scale), std::round(r.x1 * ui_scale),
            std::round(r.y1 * ui_scale)};
}

themed_control::themed_control() {
    for (texture_box& box : layers_)
        box.set_owner(this);
}

const control_class_info& themed_control::class_record() {
    static const control_class_info record =
        make_class_record("themed_control", make_themed_properties(), &control::class_record());
    return record;
}

const control_class_info& themed_control::get_class_record() const {
    return class_record();
}

void themed_control::set_opacity(float opacity) {
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    invalidate();
}

// Needs no redraw and no new mask: the mask holds plain alpha, and hit_test compares it with the
// level on each call.
void themed_control::set_hit_test_level(float level) {
    hit_test_level_ = level;
}

void themed_control::set_blur(bool blur) {
    if (blur == blur_)
        return;
    blur_ = blur;
    invalidate();
}

void themed_control::set_tint_modifier(rgba8 modifier) {
    if (modifier == tint_modifier_)
        return;
    tint_modifier_ = modifier;
    update_layer_tints();
}

void themed_control::update_layer_tints() {
    const color base = color::from_rgba8(tint_color_);
    const color over = color::from_rgba8(tint_modifier_);
    const float a = over.a;
    // Red lands in the lowest byte and alpha in the top one. The modifier's alpha is only the
    // mixing weight; the result keeps the tint colour's alpha.
    const uint32_t tint = channel_byte(base.r * (1 - a) + over.r * a) |
                          channel_byte(base.g * (1 - a) + over.g * a) << 8 |
                          channel_byte(base.b * (1 - a) + over.b * a) << 16 | tint_color_.alpha() << 24;
    // Visiting every layer also clears the override of a previously chosen one; index -1 matches
    // none and clears them all.
    for (int i = 0; i < layer_count; ++i)
        layers_[i].set_tint_override(i == tint_index_ ? tint : no_tint_override);
}

void themed_control::set_content_margin(const rect& margin) {
    // At a UI scale of 1.5 a margin of 3 becomes 4.5 and is stored as 5.
    store_content_margin(rect_to_device_pixels(margin));
}

void themed_control::store_content_margin(const rect& device) {
    if (device == content_margin_)
        return;
    // Stored before the parent is told, because a parent that measures at once reads this value.
    content_margin_ = device;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void themed_control::set_tint_index(int32_t index) {
    if (index == tint_index_)
        return;
    tint_index_ = index;
    update_layer_tints();
}

void themed_control::set_tint_color(rgba8 color) {
    if (color == tint_color_)
        return;
    tint_color_ = color;
    // This can match the theme again and change the tint index or modifier, so the tints are
    // computed after it.
    set_lightness_attributes(color);
    update_layer_tints();
}

// Layers are painted from index 0 up, so higher ones cover lower ones. The clip is not used.
void themed_control::draw(px_render_context& context, rect) {
    if (opacity_ == 0)
        return;
    const rect area = local_rect();
    for (const texture_box& box : layers_) {
        if (box.opacity() != 0)
            box.draw(context, area, opacity_);
    }
}

measure_result themed_control::measure(vec2) {
    measure_result m;
    // Margins of 10, 4, 10, 4 give 20 by 8; the maximum stays infinite.
    m.minimum = {content_margin_.x0 + content_margin_.x1, content_margin_.y0 + content_margin_.y1};
    m.preferred = m.minimum;
    return m;
}

void themed_control::on_window_changed() {
    update_layer_tints();
}

void themed_control::on_layout() {
    alpha_mask_.clear();
    mask_width_ = mask_height_ = 0;
}

bool themed_control::mouse_enter() {
    add_attributes(theme_attribute::hover, true);
    return true;
}

bool themed_control::mouse_exit() {
    remove_attributes(theme_attribute::hover, true);
    return true;
}
