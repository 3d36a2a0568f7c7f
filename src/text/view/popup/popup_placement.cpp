// Choosing a popup's side and visible rectangle.
#include "text/view/popup/popup_placement.h"

#include <algorithm>

// Places a popup around an anchor rectangle, with sides numbered 0 to 7. place_among_sides asks
// side_candidate for each offered side, which starts from popup_side_position and tries to move
// the popup into the bounds. The candidate showing the largest area inside the bounds wins.
vec2 popup_side_position(int32_t side, const rect& a, vec2 s) {
    switch (side) {
    case 0:
        return {a.x0, a.y1};
    case 1:
        return {a.x1, a.y1};
    case 2:
        return {a.x1, a.y0};
    case 3:
        return {a.x1, a.y0 - s.y};
    case 4:
        return {a.x0, a.y0 - s.y};
    case 5:
        return {a.x0 - s.x, a.y0 - s.y};
    case 6:
        return {a.x0 - s.x, a.y0};
    default:
        return {a.x0 - s.x, a.y1};
    }
}

namespace {

vec2 max2(vec2 a, vec2 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}
vec2 min2(vec2 a, vec2 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

struct candidate {
    vec2 origin;
    vec2 extent;
};

candidate side_candidate(int32_t side, const rect& a, const rect& b, vec2 p) {
    const vec2 u = popup_side_position(side, a, p);
    vec2 c = max2(u, {b.x0, b.y0});
    // The right and bottom limits are applied last, so a popup larger than the bounds sticks out
    // at the left or top, and place_among_sides trims it.
    if (c.x + p.x > b.x1)
        c.x = b.x1 - p.x;
    if (c.y + p.y > b.y1)
        c.y = b.y1 - p.y;
    if (c == u)
        return {u, p};
    rect r{c.x, c.y, c.x + p.x, c.y + p.y};
    const bool overlaps = r.x0 < a.x1 && a.x0 < r.x1 && r.y0 < a.y1 && a.y0 < r.y1;
    if (overlaps) {
        // A popup pushed onto its anchor is cut back at the anchor's edge and so gets smaller.
        switch (side) {
        case 1:
        case 7:
            r.y0 = a.y1;
            break;
        case 3:
        case 5:
            r.y1 = a.y0;
            break;
        case 2:
            r.x0 = a.x1;
            break;
        case 6:
            r.x1 = a.x0;
            break;
        default:
            break;
        }
        return {{r.x0, r.y0}, {r.x1 - r.x0, r.y1 - r.y0}};
    }
    const double ox = std::min(r.x1, a.x1) - std::max(r.x0, a.x0);
    const double oy = std::min(r.y1, a.y1) - std::max(r.y0, a.y0);
    if (ox == 0 && oy != 0)
        return {u, p};
    // The popup slid along the anchor's top or bottom edge and still touches it: an anchor
    // spanning x 90 to 110 and bounds ending at 120 move a 50 wide popup on side 0 from 90 to 70.
    if (ox != 0 && oy == 0) {
        const vec2 e = max2(c, {b.x0, b.y0});
        return {e, {std::min(b.x1, c.x + p.x) - e.x, std::min(b.y1, c.y + p.y) - e.y}};
    }
    return {u, p};
}

} // namespace

popup_placement place_among_sides(const rect& anchor, const rect& bounds, vec2 size,
                                  std::span<const int32_t> sides) {
    popup_placement best;
    best.side = sides.empty() ? 0 : sides.front();
    double best_score = 0;
    for (const int32_t side : sides) {
        const candidate c = side_candidate(side, anchor, bounds, size);
        const vec2 e = max2(c.origin, {bounds.x0, bounds.y0});
        const vec2 far = min2({bounds.x1, bounds.y1}, {c.origin.x + c.extent.x, c.origin.y + c.extent.y});
        const vec2 k{far.x - e.x, far.y - e.y};
        const double score = k.x * k.y;
        // Equal areas keep the earlier side, so the order of sides is the order of preference.
        if (score > best_score + 1e-10 && k.x > 0 && k.y > 0) {
            best_score = score;
            best = {side, e, k};
        }
    }
    return best;
}

int32_t next_popup_layer() {
    static int32_t counter = -2;
    if (counter >= -1)
        counter = -2;
    // The first call returns -3, the next -4.
    return --counter;
}
