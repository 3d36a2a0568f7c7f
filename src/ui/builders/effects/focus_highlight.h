// The focus highlight: a translucent rounded band along the inside of the focused control's visible
// rectangle that fades out after the theme's "highlight_time", so the user sees where focus went.
#pragma once

#include "core/base/color.h"
#include "ui/controls/tree/control.h"

class control_class_info;

// Draws nothing: it carries the theme's colours and time and ties the highlight to its parent.
class focus_highlight_control : public control {
public:
    // "focus_highlight_control" (parent "control"): "highlight_color", "highlight_border_color",
    // "highlight_time".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    rgba8 highlight_color{0x66D69E5Eu};
    rgba8 highlight_border_color{0xFFD69E5Eu};
    double highlight_time = 1.0;
};

class focus_highlight_animation : public control_animation {
public:
    focus_highlight_animation(double start, SP<focus_highlight_control> highlight, void* context);
    // Takes the highlight off its parent.
    ~focus_highlight_animation() override;

    substring animated_property_name() const override { return "focus_highlight"; }
    bool advance(double time) override;
    void draw_over(px_render_context& context, rect clip) override;

    // The fade at a time: 1 until 0.25 s before the end, then a smoothstep down to 0.
    double fade(double time) const;

private:
    double start_;
    SP<focus_highlight_control> highlight_;
    void* context_;
};

// Adds a highlight under the deepest focused control below from and starts its animation there.
void show_focus_highlight(control& from, void* context);
