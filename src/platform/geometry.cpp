// Rectangle and point helpers.
#include "platform/geometry.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {
// An absolute limit in the coordinates' own units; it does not grow with large values.
constexpr double nearly_equal_tolerance = 1e-10;

// Strictly below the limit. NaN compares unequal, and so do two equal infinities, whose difference
// is NaN.
bool nearly_equal(double a, double b) {
    return std::fabs(a - b) < nearly_equal_tolerance;
}
} // namespace

rect rect_intersection(rect a, rect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Rectangles that only touch give an empty result: x 0 to 10 with x 10 to 20 leaves x0 = x1 = 10.
pixel_rect intersect_pixel_rects(pixel_rect a, pixel_rect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Empty inputs still count: uniting {0,0,0,0} with {5,5,9,9} gives {0,0,9,9}.
pixel_rect unite_pixel_rects(pixel_rect a, pixel_rect b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool pixel_rect_contains(const pixel_rect& outer, const pixel_rect& inner) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

bool rect_nearly_equal(rect a, rect b) {
    return nearly_equal(a.x0, b.x0) && nearly_equal(a.y0, b.y0) && nearly_equal(a.x1, b.x1) &&
           nearly_equal(a.y1, b.y1);
}

bool vec2_nearly_equal(vec2 a, vec2 b) {
    return nearly_equal(a.x, b.x) && nearly_equal(a.y, b.y);
}

void write_vec2(std::ostream& stream, vec2 point) {
    stream << point.x << "," << point.y;
}
