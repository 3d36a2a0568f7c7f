// Finding the scroll areas above a control, where a control lies in their content, and scrolling a
// control's top edge into view.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

class control;
class scroll_area_control;
class scroll_data_source;

// c or its nearest ancestor that is a scroll data source; none when there is none.
scroll_data_source* find_scroll_data_source(control* c);
// c or its nearest ancestor that is a scroll area; none when there is none.
scroll_area_control* find_enclosing_scroll_area(control* c);
// c's bounds in the coordinates of the source's content (for a scroll area, its content control;
// otherwise the source control itself). (0, 0, 0, 0) when c does not lie under it.
rect visible_rect_in_scroll_areas(scroll_data_source* source, control* c);

// The places that decide how a control is revealed: a section that scrolls its own rows, and the
// containers whose header stays pinned over the top of their content, which a revealed control
// must clear. Implemented by those controls.
class reveal_landmark {
public:
    enum kind : int32_t {
        // A scroll data source of its own that takes precedence over the outer scroll areas.
        scrolling_section = 0,
        hunk = 1,
        file_diff = 2,
    };
    virtual ~reveal_landmark() = default;
    virtual kind landmark_kind() const = 0;
    // The height of the pinned header; asked of hunks and file diffs only.
    virtual double header_height() const = 0;
};

// Scrolls c's nearest scrolling section (else its outermost scroll data source) at once, without
// animation, so that c's top edge, below the headers pinned over it, becomes the top of the view;
// only when that edge lies above the visible area.
void reveal_control_top(control* c);
