// Points and rectangles in layout units (device-independent pixels), and the small geometry shared by
// the window layer and both render contexts.
#pragma once

#include <iosfwd>

struct vec2 {
    double x = 0;
    double y = 0;
};

// Min corner (x0, y0) and max corner (x1, y1); nothing keeps it normalised.
struct rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

// Larger mins and smaller maxes. Disjoint rectangles give an inverted rectangle, which callers test
// for emptiness themselves.
rect rect_intersection(rect a, rect b);
// Every coordinate differs by less than 1e-10.
bool rect_nearly_equal(rect a, rect b);
bool vec2_nearly_equal(vec2 a, vec2 b);
// "x,y", each written as the stream writes a double.
void write_vec2(std::ostream& stream, vec2 point);
