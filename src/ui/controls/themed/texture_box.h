// One drawable layer of a themed control: a texture stretched, tiled or cut into nine cells over a
// rectangle, tinted and faded. Themes set it through "layer0.texture", "layer0.tint" and the like.
#pragma once

#include <cstdint>

#include "core/base/color.h"
#include "platform/geometry.h"
#include "ui/controls/registry/property.h"

class control;
class control_class_info;
class px_render_context;

// A tint override of all bits set means none: the layer draws with its own tint.
inline constexpr uint32_t no_tint_override = 0xFFFFFFFF;

// Main thread. Every setter compares first and does nothing on equality, so applying an unchanged
// theme value neither touches texture references nor invalidates.
class texture_box : public property_holder {
public:
    texture_box() = default;
    texture_box(const texture_box&) = delete;
    texture_box& operator=(const texture_box&) = delete;
    // Releases the texture reference.
    ~texture_box();

    // "texture_box": "texture", "tint", "opacity", "draw_center", "inner_margin", "repeat".
    static const control_class_info& class_record();

    // The control its setters invalidate; may be null.
    void set_owner(control* owner) { owner_ = owner; }
    control* owner() const { return owner_; }

    // An id of the global texture cache, 0 for none (the box then fills with its colour). The box
    // holds one reference to its id.
    uint32_t texture() const { return texture_; }
    void set_texture(uint32_t id);
    rgba8 tint() const { return tint_; }
    // Invalidates only when no override is in force: what is drawn does not change otherwise.
    void set_tint(rgba8 tint);
    uint32_t tint_override() const { return tint_override_; }
    void set_tint_override(uint32_t packed);
    // 0 (the default) leaves the layer invisible.
    float opacity() const { return opacity_; }
    void set_opacity(float opacity);
    bool draw_center() const { return draw_center_; }
    void set_draw_center(bool draw);
    bool repeat() const { return repeat_; }
    void set_repeat(bool repeat);
    // Left, top, right, bottom (x0, y0, x1, y1) on the texture, before UI scaling.
    const rect& inner_margin() const { return inner_margin_; }
    void set_inner_margin(const rect& margin);

    // The colour drawn with: the override when there is one, else the tint.
    rgba8 drawn_color() const;
    // Draws over r; opacity_factor scales the box's opacity for this draw only.
    void draw(px_render_context& context, const rect& r, float opacity_factor = 1) const;

private:
    void changed();

    control* owner_ = nullptr;
    uint32_t texture_ = 0;
    rgba8 tint_{0xFFFFFFFF};
    uint32_t tint_override_ = no_tint_override;
    float opacity_ = 0;
    bool draw_center_ = true;
    bool repeat_ = false;
    rect inner_margin_;
};
