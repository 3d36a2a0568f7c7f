// Questions about single regions and the two regions built from a pair.
#pragma once

#include "text/storage/records/text_region.h"

#include <algorithm>
#include <cstdint>

inline int64_t region_begin(const text_region& r) {
    return std::min(r.a, r.b);
}
inline int64_t region_end(const text_region& r) {
    return std::max(r.a, r.b);
}
inline int64_t region_length(const text_region& r) {
    return region_end(r) - region_begin(r);
}
inline bool region_empty(const text_region& r) {
    return r.a == r.b;
}
inline bool region_reversed(const text_region& r) {
    return r.b < r.a;
}
inline text_region make_region(int64_t a, int64_t b) {
    return text_region{a, b, -1.0};
}

// By begin, then by end.
bool region_less(const text_region& x, const text_region& y);
// Shared interior, or the same extent. Touching regions do not intersect; a caret strictly inside a
// region does, a caret on its end does not.
bool region_intersects(const text_region& x, const text_region& y);
// As region_intersects, and also a caret sitting on either end of the other region.
bool region_intersects_or_adjoins_empty(const text_region& x, const text_region& y);
// Closed intervals meet.
bool region_touches(const text_region& x, const text_region& y);
// Both ends of inner inside outer, bounds included.
bool region_contains(const text_region& outer, const text_region& inner);
// The forward overlap, or (0, 0) when there is none.
text_region region_intersection(const text_region& x, const text_region& y);
// The span of both, oriented like x.
text_region region_cover(const text_region& x, const text_region& y);
