// A running animation of a control: advanced by the window's animation timer, and drawn over the
// control when it paints an overlay.
#pragma once

#include "core/text/substring.h"
#include "platform/geometry.h"

class px_render_context;

class control_animation {
public:
    virtual ~control_animation() = default;
    // The property it drives ("opacity", "scrolly" ...): a control runs at most one animation of a
    // name, and a new one of that name replaces it.
    virtual substring animated_property_name() const = 0;
    // Moves to the time (seconds of the animation clock); false once the animation has ended.
    virtual bool advance(double time) = 0;
    virtual void draw_over(px_render_context&, rect /*clip*/) {}
};
