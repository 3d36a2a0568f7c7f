// Drawing a tab that a neighbour covers: the covered edge fades out over a short band on device
// pixels, and a tab covered on both sides is not drawn at all.
#pragma once

#include <functional>

#include "platform/geometry.h"

class px_render_context;

// Both corners scaled by `scale` and moved by `translation`.
rect transform_rect(vec2 translation, vec2 scale, rect r);
// Each coordinate limited to the int32 range and truncated.
pixel_rect rect_to_int(rect r);

// Runs `draw` for a tab of the given size that its neighbours cover by `left_cover` and
// `right_cover` beyond the usual overlap. One covered side is clipped away and faded in over
// ui_scaled(6) units; a context without pixel access draws it clipped, unfaded.
void draw_tab_with_edge_fade(px_render_context& context, vec2 size, double left_cover, double right_cover,
                             const std::function<void()>& draw);
