/*
 * Compares and combines regions by their begin and end, so the order of a and b matters only for
 * the orientation region_cover gives its result. The set code builds its merging, subtracting and
 * touch tests on these.
 */
#include "text/buffer/regions/region_ops.h"

bool region_less(const text_region& x, const text_region& y) {
    int64_t bx = region_begin(x), by = region_begin(y);
    return bx < by || (bx == by && region_end(x) < region_end(y));
}

namespace {

bool strictly_inside(int64_t p, int64_t begin, int64_t end) {
    return begin < p && p < end;
}

} // namespace

bool region_intersects(const text_region& x, const text_region& y) {
    int64_t bx = region_begin(x), ex = region_end(x), by = region_begin(y), ey = region_end(y);
    // Equal extents need their own test: for (2, 5) twice, no end lies strictly inside the other
    // region.
    if (bx == by && ex == ey)
        return true;
    return strictly_inside(bx, by, ey) || strictly_inside(ex, by, ey) || strictly_inside(by, bx, ex) ||
           strictly_inside(ey, bx, ex);
}

bool region_intersects_or_adjoins_empty(const text_region& x, const text_region& y) {
    if (region_intersects(x, y))
        return true;
    if (region_empty(x) && (x.a == y.a || x.a == y.b))
        return true;
    return region_empty(y) && (y.a == x.a || y.a == x.b);
}

bool region_touches(const text_region& x, const text_region& y) {
    return region_end(x) >= region_begin(y) && region_end(y) >= region_begin(x);
}

bool region_contains(const text_region& outer, const text_region& inner) {
    int64_t b = region_begin(outer), e = region_end(outer);
    return b <= inner.a && inner.a <= e && b <= inner.b && inner.b <= e;
}

text_region region_intersection(const text_region& x, const text_region& y) {
    int64_t bx = region_begin(x), ex = region_end(x), by = region_begin(y), ey = region_end(y);
    // (2, 6) and (8, 4) give (4, 6). A caret strictly inside the other region passes too and
    // yields an empty region at its own position.
    if (by < ex && bx < ey)
        return make_region(std::max(bx, by), std::min(ex, ey));
    return make_region(0, 0);
}

text_region region_cover(const text_region& x, const text_region& y) {
    int64_t begin = std::min(region_begin(x), region_begin(y));
    int64_t end = std::max(region_end(x), region_end(y));
    // x = (5, 3) and y = (4, 9) give (9, 3); region_set_add passes the added region as x for this
    // reason.
    return region_reversed(x) ? make_region(end, begin) : make_region(begin, end);
}
