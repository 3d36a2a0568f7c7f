// Ear clipping of polygon fills: whatever the winding, with collinear and repeated points, the
// triangles cover the ring's area exactly, each turning counter-clockwise (y up) and none flat.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/gl/gl_triangulate.h"

namespace gl_triangulate_tests {

// Cross product of the edges a to b and a to c: positive when the corners turn counter-clockwise
// with y up, zero when they lie on one line, so one sign check covers both winding and flatness.
// For (0,0), (10,0), (10,10) it gives 10 * 10 - 0 * 10 = 100, twice the area of 50.
double twice_area(vec2 a, vec2 b, vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Shoelace sum in which j trails i and starts at the last point, so the closing edge is counted
// too. A repeated point adds nothing, as its edge has no width, and the absolute value makes a
// ring and its reversal agree.
double ring_area(const std::vector<vec2>& ring) {
    double sum = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
    return std::abs(sum) / 2;
}

std::vector<vec2> reversed(std::vector<vec2> ring) {
    return {ring.rbegin(), ring.rend()};
}

TEST(triangulate_ring, covers_every_ring_with_counter_clockwise_triangles) {
    const std::vector<vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<vec2> l_shape = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    const std::vector<vec2> collinear = {{0, 0},   {5, 0},  {10, 0}, {10, 5},
                                         {10, 10}, {5, 10}, {0, 10}, {0, 5}};
    const std::vector<vec2> repeated = {{0, 0},   {0, 0},   {10, 0}, {10, 10},
                                        {10, 10}, {10, 10}, {0, 10}, {0, 0}};
    const std::vector<vec2> comb = {{0, 0},   {30, 0},  {30, 20}, {25, 20}, {25, 5}, {20, 5},
                                    {20, 20}, {10, 20}, {10, 5},  {5, 5},   {5, 20}, {0, 20}};
    struct ring_case {
        const char* name;
        std::vector<vec2> ring;
        // At most this many: corners left on a straight line by a cut need no triangle.
        size_t triangles;
    };
    // A simple ring of n true corners splits into n - 2 triangles: 4 give 2, the L's 6 give 4, the
    // comb's 12 give 10. Collinear and repeated points add no corners, so those two rings stay at
    // the square's 2.
    const std::vector<ring_case> cases = {
        {"square", square, 2},
        {"square clockwise", reversed(square), 2},
        {"L shape", l_shape, 4},
        {"L shape clockwise", reversed(l_shape), 4},
        {"points on straight edges", collinear, 2},
        {"repeated points, closing point included", repeated, 2},
        {"comb of reflex corners", comb, 10},
        {"comb clockwise", reversed(comb), 10},
    };
    for (const ring_case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<uint16_t> indices = triangulate_ring(k.ring);
        ASSERT_LE(indices.size(), k.triangles * 3);
        // The loop below reads indices in threes, so a remainder would take it past the end.
        ASSERT_EQ(indices.size() % 3, 0u);
        double area = 0;
        for (size_t t = 0; t < indices.size(); t += 3) {
            ASSERT_LT(indices[t + 2], k.ring.size());
            const double a = twice_area(k.ring[indices[t]], k.ring[indices[t + 1]], k.ring[indices[t + 2]]);
            EXPECT_GT(a, 0) << "triangle " << t / 3 << " is counter-clockwise and not flat";
            area += a / 2;
        }
        // Each area is positive, so none can cancel another: an overlap alone would raise the sum
        // and a gap alone would lower it.
        EXPECT_DOUBLE_EQ(area, ring_area(k.ring));
    }
}

TEST(triangulate_ring, gives_nothing_for_rings_without_area_or_beyond_16_bit_indices) {
    EXPECT_TRUE(triangulate_ring({}).empty());
    EXPECT_TRUE(triangulate_ring({{0, 0}, {5, 5}}).empty());
    EXPECT_TRUE(triangulate_ring({{0, 0}, {5, 5}, {10, 10}}).empty()) << "all on one line";
    EXPECT_TRUE(triangulate_ring({{3, 3}, {3, 3}, {3, 3}, {3, 3}}).empty()) << "one point repeated";
    std::vector<vec2> huge;
    // Points on a circle of radius 1000 form a convex ring with plenty of area, so an empty result
    // can only come from their number.
    for (int i = 0; i < 65536; ++i) {
        const double a = 2 * 3.14159265358979 * i / 65536;
        huge.push_back({std::cos(a) * 1000, std::sin(a) * 1000});
    }
    EXPECT_TRUE(triangulate_ring(huge).empty()) << "more vertices than 16-bit indices reach";
}

} // namespace gl_triangulate_tests
