// Filling rounded boxes without a path per box: the interior as plain spans, the edges and corners
// from coverage masks that cairo rasterises once per radius and sub-pixel offset.
#pragma once

#include "platform/geometry.h"
#include "platform/pixel_access.h"
#include "render/texture/cairo_handles.h"

#include <cstdint>

// A rectangle with its own radius per corner: top-left, top-right, bottom-right, bottom-left.
void rounded_rect_path(cairo_t* cr, const rect& r, const float* radii);

// Fills box (in pixels, antialiased like a cairo fill of rounded_rect_path) with the premultiplied
// colour over the target inside clip. False, drawing nothing, for a box this path does not take:
// radii that differ, a radius above 32 pixels, a box too small for its corners, or coordinates
// that are not finite or lie far outside.
bool fill_rounded_box(const pixel_access& target, const pixel_rect& clip, const rect& box, float radius,
                      argb32 color);
