// Painting region sets: rounded shapes that hug the text line by line, text recoloured inside
// regions, and underlines under the text of regions; with the run primitives they share.
#pragma once

#include "core/base/color.h"
#include "platform/geometry.h"
#include "render/px_render_context.h"
#include "text/storage/records/text_region.h"
#include "text/syntax/schemes/scheme_globals.h"
#include "text/view/render/line_drawing.h"

#include <functional>
#include <vector>

class Canvas;
class TokenRenderer;

// One visual line of a region: its top and whole-pixel left and right edges.
struct region_box {
    double top = 0;
    double left = 0;
    double right = 0;
};

// The outline of a region's boxes, each h high: right side down, left side up, collinear points
// merged. a and b are the half widths of the border above and below the shape.
std::vector<vec2> region_polygon(const std::vector<region_box>& boxes, double h, double a, double b);

corner_kind corner_kind_of(corner_style style);

// Fills and outlines each region touching the visible range as one polygon (in a scaled view,
// fills the covered text piece by piece instead).
void draw_regions(TokenRenderer& renderer, Canvas& canvas, const rect& area, text_region visible,
                  const std::vector<text_region>& regions, const scope_style& style, bool outline, bool fill,
                  bool scaled, rgba8 outline_colour, const scheme_globals& globals);

// Splits the runs at the regions' edges and hands every part inside a region to mark. Both lists
// are in position order; empty regions cover nothing.
void split_runs(TokenRenderer& renderer, std::vector<styled_run>& runs,
                const std::vector<text_region>& regions, const std::function<void(styled_run&)>& mark);
void restyle_runs(TokenRenderer& renderer, std::vector<styled_run>& runs,
                  const std::vector<text_region>& regions, const scope_style* style);

// Underlines the text of the regions visible in the area.
void underline_regions(TokenRenderer& renderer, Canvas& canvas, const rect& area,
                       const std::vector<text_region>& regions, rgba8 colour, underline_kind kind,
                       bool scaled);

// The underline primitive at y (a font line height below the top of the text).
void draw_underline(Canvas& canvas, double x0, double x1, double y, rgba8 colour, underline_kind kind,
                    bool scaled);
