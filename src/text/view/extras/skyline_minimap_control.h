// The minimap's theme properties and its scroll synchronisation with the main view: the small
// copy of the text scrolls so that the main view's place is always within it.
#pragma once

#include "core/base/color.h"
#include "ui/controls/tree/control.h"

class TextBufferView;

class skyline_minimap_control : public control {
public:
    // minimap: the small copy's view; main: the view it follows.
    skyline_minimap_control(SP<TextBufferView> minimap, SP<TextBufferView> main);

    // "skyline_minimap_control" (parent "control"): "viewport_color", "viewport_opacity".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    rgba8 viewport_color() const { return viewport_color_; }
    void set_viewport_color(rgba8 colour);
    float viewport_opacity() const { return viewport_opacity_; }
    void set_viewport_opacity(float opacity);

    // After the main view scrolled or changed size: the copy wraps like it and scrolls with it.
    void update_viewport();
    // Half the main view's line height: how many main-view units one minimap unit stands for.
    double vertical_factor() const { return vertical_factor_; }
    bool follows_horizontal_scroll = false;

private:
    SP<TextBufferView> minimap_;
    SP<TextBufferView> main_;
    rgba8 viewport_color_{0x60444444u};
    float viewport_opacity_ = 1.0f;
    double vertical_factor_ = 1;
};
