// Points and rectangles in layout units (device-independent pixels), and the small geometry shared by
// the window layer and both render contexts.
#pragma once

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
