// Points and rectangles in layout units (device-independent pixels), rectangles of whole device pixels,
// and the small geometry shared by the window layer and both render contexts.
#pragma once

#include <cstdint>
#include <iosfwd>

struct vec2 {
    double x = 0;
    double y = 0;

    // Exact, as rect's.
    bool operator==(const vec2& other) const { return x == other.x && y == other.y; }
};

// Min corner (x0, y0) and max corner (x1, y1); nothing keeps it normalised.
struct rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    // Exact, so that controls can skip redundant layout and invalidation; a NaN coordinate makes a
    // rectangle unequal even to itself.
    bool operator==(const rect& other) const {
        return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
    }
    // Minimum edges inside, maximum edges outside, as every pointer test counts them.
    bool contains(vec2 p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
};

// A rectangle of whole device pixels (window areas, damage, monitors, clips); x1 and y1 exclusive.
struct pixel_rect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    std::int32_t width() const { return x1 - x0; }
    std::int32_t height() const { return y1 - y0; }
};

// Larger mins and smaller maxes. Disjoint rectangles give an inverted rectangle, which callers test
// for emptiness themselves.
rect rect_intersection(rect a, rect b);
// Larger mins, smaller maxes; the result may be empty (test with pixel_rect::empty).
pixel_rect intersect_pixel_rects(pixel_rect a, pixel_rect b);
// The smallest rectangle holding both.
pixel_rect unite_pixel_rects(pixel_rect a, pixel_rect b);
// Whether every pixel of inner lies in outer.
bool pixel_rect_contains(const pixel_rect& outer, const pixel_rect& inner);
// Every coordinate differs by less than 1e-10.
bool rect_nearly_equal(rect a, rect b);
bool vec2_nearly_equal(vec2 a, vec2 b);
// "x,y", each written as the stream writes a double.
void write_vec2(std::ostream& stream, vec2 point);
