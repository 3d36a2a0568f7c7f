// The platform canvas over a render context.
#include "render/text/canvas.h"

#include <cmath>

namespace {

// Turns the text engine's strokes and fills into calls on one render context, with antialiasing
// off for each line style made here. The suppress flag stops solid lines and polylines only;
// fills, stippled lines, squiggles and polygons still go through.
line_style stroke(rgba8 color, float width, line_kind kind, float on, float off) {
    line_style style;
    style.color = color;
    style.width = width;
    style.antialias = false;
    style.kind = kind;
    style.stipple_on = on;
    style.stipple_off = off;
    return style;
}

} // namespace

void px_canvas::fill_rect(rect r, rgba8 color) {
    rect_style style;
    style.color = color;
    context->draw_rect(&r, style);
}

void px_canvas::draw_line(vec2 p0, vec2 p1, rgba8 color) {
    if (suppress_strokes)
        return;
    // A vertical line at x 10.2 goes to 10.5, one at 10.6 to 11.5; both ends get the same value,
    // so it stays vertical.
    if (p0.x == p1.x)
        p0.x = p1.x = std::floor(p0.x + 0.5) + 0.5;
    // No rounding here: a whole y such as 20 becomes 20.5.
    if (p0.y == p1.y) {
        p0.y += 0.5;
        p1.y += 0.5;
    }
    context->draw_line(&p0, &p1, stroke(color, 1.0f, line_kind::solid, 3.0f, 2.0f));
}

void px_canvas::draw_stippled_line(vec2 p0, vec2 p1, rgba8 color, float on, float off) {
    context->draw_line(&p0, &p1, stroke(color, 1.0f, line_kind::stippled, on, off));
}

void px_canvas::draw_squiggle(vec2& p0, vec2& p1, rgba8 color) {
    p0.y -= 1.0;
    p1.y -= 1.0;
    // The context gets pointers to copies, so the caller's points move by the 1 above and no more.
    vec2 a = p0, b = p1;
    context->draw_line(&a, &b, stroke(color, 3.0f, line_kind::squiggle, 3.0f, 2.0f));
}

void px_canvas::draw_polyline(const vec2* points, std::uint32_t count, rgba8 color, float width) {
    if (suppress_strokes)
        return;
    context->draw_polyline(points, count, color, width);
}

void px_canvas::draw_polygon(const vec2* points, std::uint32_t count, rgba8 fill, rgba8 stroke_color,
                             float stroke_width, float corner_size, corner_kind corners) {
    if (count == 0)
        return;
    context->draw_polygon(points, count, fill, stroke_color, stroke_width, corner_size, corners);
}

double px_canvas::device_scale() const {
    return context->device_scale();
}
