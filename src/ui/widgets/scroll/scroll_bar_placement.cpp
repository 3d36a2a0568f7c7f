// Placing scroll bars.
#include "ui/widgets/scroll/scroll_bar_placement.h"

// Both bars are first laid flush against the area's right and bottom edges, each shortened by the
// other bar's thickness when that one is shown, then moved back inside the extent. For a 200 by
// 100 area with both bars 10 thick and no overlay, the vertical bar is {190, 0, 200, 90} and the
// horizontal one {0, 90, 190, 100}.
bar_placement place_bars(const bar_placement_input& in) {
    const double a = in.area.x;
    const double b = in.area.y;
    const double u = in.vertical_width;
    const double s = in.horizontal_height;
    const double start = in.overlay ? 1 : 0;
    bar_placement out;

    rect& v = out.vertical;
    v = {a - u, start, a, in.horizontal ? b - s : b};
    if (in.extent.x > 0 && a > in.extent.x)
        v = {in.extent.x - u, v.y0, in.extent.x, v.y1};
    // The bar is moved, not cut: with a length of 90 and an extent of 80 it runs from -10 to 80.
    if (in.extent.y > 0 && v.y1 > in.extent.y) {
        const double length = v.y1 - v.y0;
        v.y1 = in.extent.y;
        v.y0 = v.y1 - length;
    }

    rect& h = out.horizontal;
    h = {start, b - s, in.vertical ? a - u : a, b};
    if (in.extent.x > 0 && h.x1 > in.extent.x) {
        const double length = h.x1 - h.x0;
        h.x1 = in.extent.x;
        h.x0 = h.x1 - length;
    }
    if (in.extent.y > 0 && b > in.extent.y)
        h = {h.x0, in.extent.y - s, h.x1, in.extent.y};

    out.corner = {a - u, b - s, a, b};
    return out;
}

// The rectangles are changed in place, so they must be freshly laid out for each call; a second
// call would take the room twice.
void make_room_for_bars(const bar_placement_input& in, rect parts[4]) {
    if (in.overlay)
        return;
    rect& left = parts[0];
    rect& top = parts[1];
    rect& right = parts[2];
    rect& bottom = parts[3];
    if (in.vertical) {
        const double u = in.vertical_width;
        right.x0 -= u;
        right.x1 -= u;
        top.x1 -= u;
        bottom.x1 -= u;
    }
    if (in.horizontal) {
        const double s = in.horizontal_height;
        bottom.y0 -= s;
        bottom.y1 -= s;
        left.y1 -= s;
        right.y1 -= s;
    }
}
