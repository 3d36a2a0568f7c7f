// Where a popup goes beside an anchor rectangle: the eight sides, clamping into the visible
// bounds, trimming off the anchor, and the layers popups are stacked on.
#pragma once

#include "platform/geometry.h"

#include <cstdint>
#include <span>

struct popup_placement {
    int32_t side = 0;
    vec2 origin;
    vec2 size;
};

// The top-left corner of a popup of size on a side of anchor: 0 below, 1 below from the right
// edge, 2 right, 3 above from the right edge, 4 above, 5 above-left, 6 left, 7 below-left.
vec2 popup_side_position(int32_t side, const rect& anchor, vec2 size);

// The side, in the order given, on which the most of the popup is visible within bounds (the
// earlier side on a tie), with the visible part's origin and size; the first side with an empty
// rectangle when nothing of the popup can be seen.
popup_placement place_among_sides(const rect& anchor, const rect& bounds, vec2 size,
                                  std::span<const int32_t> sides);

// The next layer of the process's popups: -3, -4, ...
int32_t next_popup_layer();
