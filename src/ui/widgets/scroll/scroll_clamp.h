// The limits a scroll offset is held to: strictly inside the content, or elastically past its ends
// by the target's overscroll room.
#pragma once

#include "platform/geometry.h"

// What clamping an offset depends on, read from the area and its target.
struct scroll_limits {
    vec2 current;      // the offset shown now
    vec2 viewport;     // the viewport's size
    vec2 content;      // the content's size (at least the viewport's)
    vec2 target;       // the content's own scrollable size
    vec2 margin;       // what stays covered when overscrolled, negative components already replaced
    vec2 before{1, 1}; // overscroll factors
    vec2 after{1, 1};
    bool keeps_overscroll = true;
    bool horizontal = true;
    bool vertical = true;
};

// An offset that is already out of range is not pulled back, but not beyond the elastic range; an
// axis that does not scroll answers 0.
vec2 clamp_scroll_offset(const scroll_limits& limits, vec2 offset, bool elastic);
