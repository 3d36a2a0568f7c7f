// Rectangle and point helpers, the monitor under a point, and the per-scale map of fonts.
#include "platform/font/gamma_tables.h"
#include "platform/font/uint_ptr_map.h"
#include "platform/geometry.h"
#include "platform/monitor_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace {

// Pins down the results of small value helpers, most of them at the edges where a change would
// first show: inverted overlaps, NaN fields, exclusive right and bottom edges, table growth and
// rounding. Each test builds its own inputs and shares nothing with the others, so they can run in
// any order. The geometry tests contrast strict and tolerant variants of the same operation, while
// the map tests follow entries through growth by comparing the addresses stored for them.
TEST(geometry, rect_intersection_keeps_inverted_result_of_disjoint_rects) {
    const rect r = rect_intersection({0, 0, 10, 10}, {20, 20, 30, 30});
    // The low corner is the larger of the two lows and the high corner the smaller of the two
    // highs, without clamping: x0 = max(0, 20) = 20 and x1 = min(10, 30) = 10.
    EXPECT_EQ(r.x0, 20);
    EXPECT_EQ(r.y0, 20);
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y1, 10);
    const rect overlap = rect_intersection({0, 0, 10, 10}, {5, -5, 20, 8});
    EXPECT_TRUE(rect_nearly_equal(overlap, {5, 0, 10, 8}));
}

TEST(geometry, intersect_pixel_rects_gives_overlap_or_empty) {
    const pixel_rect overlap = intersect_pixel_rects({0, 0, 10, 10}, {5, -5, 20, 8});
    EXPECT_EQ(overlap.x0, 5);
    EXPECT_EQ(overlap.y0, 0);
    EXPECT_EQ(overlap.x1, 10);
    EXPECT_EQ(overlap.y1, 8);
    // Rectangles that only touch share no pixel: x1 is exclusive.
    EXPECT_TRUE(intersect_pixel_rects({0, 0, 10, 10}, {10, 0, 20, 10}).empty());
    // The input that leaves rect_intersection inverted must count as empty here.
    EXPECT_TRUE(intersect_pixel_rects({0, 0, 10, 10}, {20, 20, 30, 30}).empty());
}

TEST(geometry, nearly_equal_tolerates_less_than_1e_10) {
    EXPECT_TRUE(rect_nearly_equal({1, 2, 3, 4}, {1 + 1e-11, 2, 3, 4 - 1e-11}));
    EXPECT_FALSE(rect_nearly_equal({1, 2, 3, 4}, {1, 2, 3 + 2e-10, 4}));
    EXPECT_TRUE(vec2_nearly_equal({5, 6}, {5 + 1e-11, 6}));
    EXPECT_FALSE(vec2_nearly_equal({5, 6}, {5, 6 + 1e-9}));
}

TEST(geometry, rect_equality_is_exact_and_nan_is_never_equal) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct equality_case {
        rect a;
        rect b;
        bool equal;
    };
    // The 1e-12 row would pass rect_nearly_equal but must fail here. Each NaN row spoils a
    // different field, so skipping one field in the comparison shows up.
    const equality_case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, true},          {{0, 0, 0, 0}, {-0.0, 0, 0, -0.0}, true},
        {{1, 2, 3, 4}, {1, 2, 3, 4 + 1e-12}, false}, {{1, 2, 3, 4}, {2, 1, 3, 4}, false},
        {{nan, 2, 3, 4}, {nan, 2, 3, 4}, false},     {{1, nan, 3, 4}, {1, nan, 3, 4}, false},
        {{1, 2, nan, 4}, {1, 2, nan, 4}, false},     {{1, 2, 3, nan}, {1, 2, 3, nan}, false},
    };
    for (const equality_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x0 << "," << c.a.y0 << "," << c.a.x1 << "," << c.a.y1 << " vs "
                                        << c.b.x0 << "," << c.b.y0 << "," << c.b.x1 << "," << c.b.y1);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        // The other values are finite, so the sum is NaN exactly when a field is NaN. Such a
        // rectangle differs even from itself.
        EXPECT_EQ(c.a == c.a, !std::isnan(c.a.x0 + c.a.y0 + c.a.x1 + c.a.y1));
    }
}

TEST(geometry, write_vec2_writes_x_comma_y) {
    std::ostringstream out;
    write_vec2(out, {1.5, -2});
    EXPECT_EQ(out.str(), "1.5,-2");
}

TEST(geometry, monitor_at_uses_half_open_rectangles_and_falls_back_to_the_first) {
    // The second monitor starts where the first ends but is only 720 high, so {2000, 720} lies
    // just below it and falls back to the first.
    const std::vector<px_monitor_info> two = {{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 3200, 720}, 1.5}};
    struct point_case {
        vec2 point;
        double expected_scale;
    };
    const point_case cases[] = {
        {{0, 0}, 1.0},      {{1919.9, 500}, 1.0}, {{1920, 500}, 1.5}, // the right edge belongs to the next
        {{3199, 700}, 1.5}, {{3200, 0}, 1.0},                         // beyond every monitor: the first
        {{2000, 720}, 1.0}, {{-5, -5}, 1.0},
    };
    for (const point_case& c : cases) {
        const auto monitor = px_monitor_at(c.point, two);
        ASSERT_TRUE(monitor.has_value());
        // The two scales differ, so the scale tells which monitor was chosen.
        EXPECT_EQ(monitor->scale, c.expected_scale) << c.point.x << "," << c.point.y;
    }
    EXPECT_FALSE(px_monitor_at({0, 0}, {}).has_value());
}

TEST(uint_ptr_map, grows_only_when_capacity_is_below_twice_the_count_plus_two) {
    uint_ptr_map map(4);
    int values[3] = {};
    // The growth check uses the count before the insertion: 4 < 2 × 0 + 2 is false, so the table
    // stays at 4.
    map.get_or_insert(1) = &values[0];
    EXPECT_EQ(map.capacity(), 4u);
    map.get_or_insert(5) = &values[1]; // 4 is not below 2 × 1 + 2
    EXPECT_EQ(map.capacity(), 4u);
    map.get_or_insert(9) = &values[2]; // 4 < 2 × 2 + 2
    EXPECT_EQ(map.capacity(), 8u);
    EXPECT_EQ(map.count(), 3u);
    EXPECT_EQ(map.find(1), &values[0]);
    EXPECT_EQ(map.find(5), &values[1]);
    EXPECT_EQ(map.find(9), &values[2]);
    // 13 shares its low two bits with the stored keys, yet a missing key must end in null and not
    // in a neighbour's value.
    EXPECT_EQ(map.find(13), nullptr);
    // An existing key answers its value without growing.
    EXPECT_EQ(map.get_or_insert(5), &values[1]);
    EXPECT_EQ(map.count(), 3u);
}

TEST(uint_ptr_map, colliding_keys_probe_and_survive_rehash) {
    uint_ptr_map map;
    // Sized up front, so the element addresses held by the map stay valid.
    std::vector<int> values(40);
    // Keys that share their low bits collide in small tables.
    for (std::uint32_t i = 0; i < values.size(); ++i)
        map.get_or_insert(i * 64 + 100) = &values[i];
    EXPECT_EQ(map.count(), values.size());
    for (std::uint32_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(map.find(i * 64 + 100), &values[i]) << i;
    // Capacity is the first power of two the growth rule reaches.
    EXPECT_EQ(map.capacity() & (map.capacity() - 1), 0u);
    // The last insertion sees a count of 39 and needs 2 × 39 + 2 = 80 slots, which is twice the
    // final count of 40.
    EXPECT_GE(map.capacity(), 2 * map.count());
}

TEST(gamma_tables, identity_at_one_and_known_values_at_1_8) {
    gamma_table_pair identity{};
    build_gamma_tables(1.0, identity);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(identity.decode[i], i);
        EXPECT_EQ(identity.encode[i], i);
    }
    gamma_table_pair tables{};
    build_gamma_tables(1.8, tables);
    // Entries are rounded to the nearest integer: 255 × (128 / 255)^1.8 is about 73.7, and with
    // the exponent 1 / 1.8 it is about 173.9.
    EXPECT_EQ(tables.decode[128], 74);
    EXPECT_EQ(tables.encode[128], 174);
    EXPECT_EQ(tables.decode[255], 255);
    EXPECT_EQ(tables.encode[0], 0);
}

} // namespace
