// A drag-tracking rectangle: where a press starts a drag that a control runs (dividers, panel
// edges, scroll thumbs), with the cursor shown over it. The window's drag enabler keeps the ones a
// subtree gives as its drag rectangles.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "ui/controls/tree/control.h"

struct resize_handle {
    // In the adding control's own coordinates until collected, then in window coordinates.
    rect bounds;
    // Asked for the drag's handler when a press lands inside.
    SP<control> owner;
    // A cursor kind (see px_set_cursor).
    int32_t cursor = 0;
    // Handed back to the owner's drag_tracking_rect.
    int32_t id = 0;
};
