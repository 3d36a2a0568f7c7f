// Texture styles, gradients along edges and border tests.
#include "render/drawing_utils.h"
#include "render/texture/texture_cache.h"

#include <cmath>

namespace {
// Prepares styles that draw a whole texture, draws two-colour gradients and classifies borders.
// The untinted style is the tinted one with opaque white. Each gradient hands the render context
// two points on the rectangle's edges, and the line between them sets the direction of the colour
// change. Both border tests share one rule for when a side is visible.
bool side_visible(const border_style& border, int side) {
    return border.widths[side] > 0 && border.colors[side].alpha() != 0;
}
} // namespace

void texture_rect_style(rect_style& out, std::int32_t texture, bool repeat) {
    tinted_texture_rect_style(out, rgba8{0xFFFFFFFFu}, texture, repeat);
}

void tinted_texture_rect_style(rect_style& out, rgba8 color, std::int32_t texture, bool repeat) {
    std::int32_t width = 0, height = 0;
    global_texture_cache().size(static_cast<std::uint32_t>(texture), width, height);
    out.color = color;
    out.texture = texture;
    out.repeat = repeat;
    out.source_min = {0, 0};
    out.source_max = {static_cast<double>(width), static_cast<double>(height)};
}

void draw_vertical_gradient(px_render_context& context, rect r, rgba8 color1, rgba8 color2) {
    vec2 point1{r.x0, r.y0}, point2{r.x0, r.y1};
    context.draw_linear_gradient(&r, &point1, &point2, color1, color2);
}

void draw_horizontal_gradient(px_render_context& context, rect r, rgba8 color1, rgba8 color2) {
    vec2 point1{r.x0, r.y0}, point2{r.x1, r.y0};
    context.draw_linear_gradient(&r, &point1, &point2, color1, color2);
}

bool has_visible_border(const border_style& border) {
    for (int side = 0; side < 4; ++side) {
        if (side_visible(border, side))
            return true;
    }
    return false;
}

bool has_uniform_border(const border_style& border) {
    // Two reference sides are kept because widths are compared over every side wider than 0,
    // transparent ones included, but colours and tags only over visible sides.
    int first_wide = -1, first_visible = -1;
    for (int side = 0; side < 4; ++side) {
        // NaN fails the > 0 test and would otherwise pass as an absent side.
        if (std::isnan(border.widths[side]))
            return false;
        if (border.widths[side] > 0) {
            if (first_wide < 0)
                first_wide = side;
            else if (border.widths[side] != border.widths[first_wide])
                return false;
        }
        if (!side_visible(border, side))
            continue;
        if (first_visible < 0) {
            first_visible = side;
            continue;
        }
        if (border.colors[side] != border.colors[first_visible] ||
            border.side_tags[side] != border.side_tags[first_visible])
            return false;
    }
    return true;
}
