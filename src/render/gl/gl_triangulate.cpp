// Ear clipping: the ring is oriented by its signed area, repeated and collinear corners are dropped,
// and convex corners whose triangle holds no other corner are cut off one by one.
#include "render/gl/gl_triangulate.h"

#include <algorithm>
#include <cstddef>

namespace {

double cross(vec2 a, vec2 b, vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool same(vec2 a, vec2 b) {
    return a.x == b.x && a.y == b.y;
}

// Inside or on the edge of the counter-clockwise triangle abc.
bool in_triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

} // namespace

std::vector<uint16_t> triangulate_ring(const std::vector<vec2>& ring) {
    std::vector<uint16_t> triangles;
    if (ring.size() < 3 || ring.size() > gl_max_indexed_vertices)
        return triangles;
    double area = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        area += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
    // area is twice the signed area with y up: positive for counter-clockwise rings.
    std::vector<uint16_t> order;
    order.reserve(ring.size());
    for (size_t i = 0; i < ring.size(); ++i)
        order.push_back(static_cast<uint16_t>(area >= 0 ? i : ring.size() - 1 - i));
    // Repeated points first, then corners on a straight line, until none is left.
    const auto point = [&](size_t k) { return ring[order[k % order.size()]]; };
    for (bool changed = true; changed && order.size() >= 3;) {
        changed = false;
        for (size_t k = 0; k < order.size() && order.size() >= 3;) {
            const size_t n = order.size();
            const vec2 p = point(k + n - 1), q = point(k), r = point(k + 1);
            if (same(p, q) || cross(p, q, r) == 0) {
                order.erase(order.begin() + static_cast<ptrdiff_t>(k));
                changed = true;
            } else {
                ++k;
            }
        }
    }
    triangles.reserve(order.size() > 2 ? (order.size() - 2) * 3 : 0);
    while (order.size() >= 3) {
        const size_t n = order.size();
        bool cut = false;
        for (size_t k = 0; k < n && !cut; ++k) {
            const vec2 a = point(k + n - 1), b = point(k), c = point(k + 1);
            if (cross(a, b, c) <= 0)
                continue;
            bool empty = true;
            for (size_t m = 0; m < n && empty; ++m) {
                const vec2 x = point(m);
                if (same(x, a) || same(x, b) || same(x, c))
                    continue;
                empty = !in_triangle(x, a, b, c);
            }
            if (!empty)
                continue;
            triangles.insert(triangles.end(), {order[(k + n - 1) % n], order[k], order[(k + 1) % n]});
            order.erase(order.begin() + static_cast<ptrdiff_t>(k));
            cut = true;
        }
        if (!cut) {
            // A self-touching or crossing ring has no clean ear left: cut the first convex corner, or
            // stop when every corner is reflex or flat.
            for (size_t k = 0; k < n && !cut; ++k) {
                if (cross(point(k + n - 1), point(k), point(k + 1)) <= 0)
                    continue;
                triangles.insert(triangles.end(), {order[(k + n - 1) % n], order[k], order[(k + 1) % n]});
                order.erase(order.begin() + static_cast<ptrdiff_t>(k));
                cut = true;
            }
            if (!cut)
                break;
        }
        // Cutting an ear can leave its neighbours on a straight line.
        for (size_t k = 0; k < order.size() && order.size() >= 3;) {
            const size_t m = order.size();
            if (cross(point(k + m - 1), point(k), point(k + 1)) == 0)
                order.erase(order.begin() + static_cast<ptrdiff_t>(k));
            else
                ++k;
        }
    }
    return triangles;
}
