// A label with a rounded border and a background, which take room only while one of their colours
// is visible: its values, their property class, its measure and its drawing.
#pragma once

#include "ui/widgets/labels/label_control.h"

// Main thread.
class label_with_border_control : public label_control {
public:
    label_with_border_control();

    // "label_with_border_control" (parent "label_control"): "border_color", "background_color",
    // "content_margin", "border_width", "border_radius".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // A colour whose alpha turns zero or non-zero changes the measure and tells the parent.
    rgba8 border_color() const { return border_color_; }
    void set_border_color(rgba8 color);
    rgba8 background_color() const { return background_color_; }
    void set_background_color(rgba8 color);
    // The three take device pixels of the UI scale; a change tells the parent.
    const rect& content_margin() const { return content_margin_; }
    void set_content_margin(const rect& margin);
    const rect& border_width() const { return border_width_; }
    void set_border_width(const rect& width);
    const rect& border_radius() const { return border_radius_; }
    void set_border_radius(const rect& radius);

    // 0 keeps the four corners round, 1 squares the top-right and bottom-right corners, 2 the
    // top-left and bottom-left ones.
    int32_t corner_mode() const { return corner_mode_; }
    void set_corner_mode(int32_t mode) { repaint_if_changed(*this, corner_mode_, mode); }
    // A lowered box starts one rounded UI scale below the top.
    bool lowered() const { return lowered_; }
    void set_lowered(bool lowered) { repaint_if_changed(*this, lowered_, lowered); }

    // Whether the box shows (a colour with alpha), and so whether the margins take room.
    bool has_visible_box() const;
    // The box's four radii (top-left, top-right, bottom-right, bottom-left) after the corner mode.
    void corner_radii(float out[4]) const;

    void draw(px_render_context& context, rect clip) override;
    measure_result measure(vec2 available) override;

protected:
    ~label_with_border_control() override = default;

private:
    // The text cut to the inner width with "…", in the current translation.
    void draw_elided(px_render_context& context, double inner_width);
    void set_visible_color(rgba8& field, rgba8 color);
    void set_device_rect(rect& field, const rect& value);

    rgba8 border_color_;
    rgba8 background_color_;
    rect content_margin_;
    rect border_width_;
    rect border_radius_;
    int32_t corner_mode_ = 0;
    bool lowered_ = true;
};
