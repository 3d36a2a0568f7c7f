// A running animation of a control: advanced by the window's animation timer, and drawn over the
// control when it paints an overlay.
#pragma once

#include "platform/geometry.h"

class px_render_context;

class control_animation {
public:
    virtual ~control_animation() = default;
    // Moves to the time (seconds of tick_count_seconds); false once the animation has ended.
    virtual bool advance(double time) = 0;
    virtual void draw_over(px_render_context&, rect /*clip*/) {}
};
