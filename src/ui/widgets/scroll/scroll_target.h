// The three interfaces between a scroll area, its content and its bars: the content answers for its
// limits and shows the offset it is given (scroll_target), asks the area to scroll (scroller), and
// bars and other observers read the area's state and follow its visible rectangle
// (scroll_data_source).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/color.h"
#include "platform/geometry.h"

class scroll_bar_control;
class scroller;

// Main thread. Implemented by every scrollable content.
class scroll_target {
public:
    virtual ~scroll_target() = default;

    // The area's command side; none when the area goes away.
    virtual void set_scroller(scroller* s) = 0;
    // The visible part of the content, and where it will be once a running scroll animation ends.
    virtual void set_visible_rect(const rect& visible, const rect& destination) = 0;
    // The content must show this offset.
    virtual void set_scroll_position(vec2 position) = 0;
    // The offset the content shows now.
    virtual vec2 scroll_position() = 0;
    // One line of scrolling; a negative component asks for the default.
    virtual vec2 line_step() { return {-1, -1}; }
    // Factors of the room before the start and past the end that elastic scrolling may use.
    virtual vec2 overscroll_before() { return {1, 1}; }
    virtual vec2 overscroll_after() { return {1, 1}; }
    // The length that stays covered by content when overscrolled; negative: the line step.
    virtual vec2 overscroll_margin() { return {-1, -1}; }
    // An offset already beyond the strict limits may stay where it is.
    virtual bool keeps_overscroll() { return true; }
    virtual bool scrolls_vertically() { return true; }
    virtual bool scrolls_horizontally() = 0;
    // False gives the bars the attribute "dark".
    virtual bool has_light_background() { return true; }
    // The colour handed to the bars; false when there is none.
    virtual bool background_color(rgba8& /*color*/) { return false; }
};

// A coloured stretch of the content's vertical axis, drawn on the vertical bar's track.
struct scroll_mark {
    double start = 0;
    double end = 0;
    rgba8 color;
};

// A size the content is shown with at a time of the animation clock.
struct target_size_keyframe {
    double time = 0;
    vec2 size;
};

// The area's command side, handed to its target.
class scroller {
public:
    virtual ~scroller() = default;

    virtual void scroll_to(vec2 offset, bool animate, bool clamp) = 0;
    // Adds to the target of a running animation, so quick repeats add up.
    virtual void scroll_by(vec2 delta, bool animate, bool clamp) = 0;
    // Modes: 0 just inside the edge, 1 with 20 % of the spare room, 2 like 1 for jumps of more than
    // a line and like 0 otherwise, 3 centred.
    virtual void scroll_rect_into_view(rect r, int32_t mode, bool animate, bool clamp) = 0;
    virtual void scroll_point_into_view(vec2 p, int32_t mode, bool animate, bool clamp) = 0;
    virtual void refresh_bar_style() = 0;
    // The content is shown at the keyframes' sizes in turn instead of its own measure.
    virtual void animate_target_size(const target_size_keyframe* keyframes, size_t count) = 0;
    virtual void cancel_target_size_animation() = 0;
    virtual void set_scroll_marks(std::vector<scroll_mark> marks) = 0;
};

// The area's state side, read by its bars and by observers of the visible rectangle.
class scroll_data_source {
public:
    class subscriber {
    public:
        virtual ~subscriber() = default;
        virtual void visible_rect_changed(const rect& visible) = 0;
    };

    virtual ~scroll_data_source() = default;

    // A subscriber joining after the first layout is told the visible rectangle at once.
    virtual void subscribe(subscriber* s) = 0;
    virtual void unsubscribe(subscriber* s) = 0;
    virtual void scroll_to(vec2 offset, bool animate, bool clamp) = 0;
    // actual false: an axis being animated answers the animation's target.
    virtual vec2 scroll_offset(bool actual) = 0;
    virtual vec2 content_size() = 0;
    virtual vec2 viewport_size() = 0;
    // The target's line step with the defaults filled in.
    virtual vec2 line_step() = 0;
    virtual void bar_hover_changed(scroll_bar_control* bar, bool entered) = 0;
};
