// The base of every control drawn from theme textures: four texture-box layers below its children,
// a content margin, an opacity, a tint for one layer and an alpha-mask hit test.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/color.h"
#include "ui/controls/themed/texture_box.h"
#include "ui/controls/tree/control.h"

// Each corner times the "ui_scale" setting, rounded half away from zero.
rect rect_to_device_pixels(const rect& r);

// Main thread. Class record "themed_control" (parent "control") with the properties "layer0" ...
// "layer3" (each over the texture box's six), "content_margin", "hit_test_level", "blur",
// "tint_index" and "tint_modifier".
class themed_control : public control {
public:
    static constexpr int layer_count = 4;

    themed_control();

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // (left, top) and (right, bottom) as (x0, y0) and (x1, y1), in device pixels at the UI scale.
    const rect& content_margin() const { return content_margin_; }
    texture_box& layer(int index) { return layers_[index]; }
    const texture_box& layer(int index) const { return layers_[index]; }

    // Multiplies every layer's opacity while drawing.
    float opacity() const { return opacity_; }
    void set_opacity(float opacity);
    // 0 or less: the whole rectangle is hit; above: only pixels whose drawn alpha reaches
    // level × 255.
    float hit_test_level() const { return hit_test_level_; }
    void set_hit_test_level(float level);
    // Kept for the renderer; a change invalidates.
    bool blur() const { return blur_; }
    void set_blur(bool blur);
    // Which layer takes the computed tint; -1: none.
    int32_t tint_index() const { return tint_index_; }
    // The base tint, set by code; it also picks the lightness attribute.
    rgba8 tint_color() const { return tint_color_; }
    // Mixed into the tint colour by its alpha.
    rgba8 tint_modifier() const { return tint_modifier_; }
    void set_tint_modifier(rgba8 modifier);
    // The layer tint_index gets the tint colour with the modifier mixed in as its override; the others
    // get none.
    void update_layer_tints();

    // Converted to device pixels at the UI scale first; a change relayouts and tells the parent.
    virtual void set_content_margin(const rect& margin);
    virtual void set_tint_index(int32_t index);
    virtual void set_tint_color(rgba8 color);

    void draw(px_render_context& context, rect clip) override;
    // The content margin as minimum and preferred size.
    measure_result measure(vec2 available) override;
    bool hit_test(vec2& point) override;
    void on_window_changed() override;
    // Drops the alpha mask.
    void on_layout() override;
    // Hover on and off, animated; both answer true.
    bool mouse_enter() override;
    bool mouse_exit() override;
    bool needs_own_paint_scope() override { return false; }

protected:
    ~themed_control() override = default;
    // Stores a margin already in device pixels; a change relayouts and tells the parent.
    void store_content_margin(const rect& device);

private:
    // Draws the layers offscreen at the control's size and keeps their alpha; false when the
    // pixels could not be read.
    bool build_alpha_mask(int32_t width, int32_t height, vec2 fraction);

    rect content_margin_;
    texture_box layers_[layer_count];
    float opacity_ = 1;
    float hit_test_level_ = 0;
    std::vector<uint8_t> alpha_mask_;
    int32_t mask_width_ = 0;
    int32_t mask_height_ = 0;
    bool blur_ = false;
    int32_t tint_index_ = -1;
    rgba8 tint_color_{0xFFFFFFFF};
    rgba8 tint_modifier_{0};
};
