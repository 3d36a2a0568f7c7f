// A header over a body: the header's height as measured or in whole device pixels within the area,
// the gap, and a body of its own height or filling the rest, with either part missing.
#include "ui/controls/containers/header_over_body.h"

#include <gtest/gtest.h>

#include "ui/controls/support/sized_control.h"

namespace {

TEST(header_over_body_test, places_the_header_and_the_body_below_it) {
    struct place_case {
        const char* name;
        bool with_header;
        bool with_body;
        std::optional<double> whole_pixels_at;
        bool body_fills;
        double spacing;
        rect header;
        rect body;
    };
    // The area is (5, 10)-(105, 70); the header prefers 20.25 high, the body 15.
    const place_case cases[] = {
        {"measured", true, true, std::nullopt, false, 2, {5, 10, 105, 30.25}, {5, 32.25, 105, 47.25}},
        {"snapped at 2", true, true, 2.0, false, 0, {5, 10, 105, 30.5}, {5, 30.5, 105, 45.5}},
        {"unsnapped at 0", true, true, 0.0, true, 0, {5, 10, 105, 30.25}, {5, 30.25, 105, 70}},
        {"fills", true, true, 1.0, true, 0, {5, 10, 105, 30}, {5, 30, 105, 70}},
        {"no header", false, true, std::nullopt, false, 3, {}, {5, 13, 105, 28}},
        {"no body", true, false, std::nullopt, true, 3, {5, 10, 105, 30.25}, {5, 33.25, 105, 33.25}},
    };
    for (const place_case& c : cases) {
        SP<sized_control> header = sized({0, 0}, {40, 20.25});
        SP<sized_control> body = sized({0, 0}, {30, 15});
        header_over_body layout;
        layout.area = {5, 10, 105, 70};
        layout.spacing = c.spacing;
        layout.whole_pixels_at = c.whole_pixels_at;
        layout.body_fills = c.body_fills;
        const header_body_places places = place_header_over_body(
            layout, c.with_header ? header.get() : nullptr, c.with_body ? body.get() : nullptr);
        if (c.with_header)
            EXPECT_EQ(places.header, c.header) << c.name;
        EXPECT_EQ(places.body, c.body) << c.name;
        if (c.with_body && !c.body_fills)
            EXPECT_EQ(body->offers.back(), (vec2{100, 60 - places.header.y1 + places.header.y0})) << c.name;
        EXPECT_EQ(body->offers.empty(), !c.with_body || c.body_fills)
            << c.name << ": measured only for its height";
    }
}

TEST(header_over_body_test, a_snapped_header_stays_within_the_area) {
    SP<sized_control> header = sized({0, 0}, {40, 80});
    header_over_body layout;
    layout.area = {0, 0, 100, 50};
    layout.whole_pixels_at = 1.0;
    layout.body_fills = true;
    const header_body_places places = place_header_over_body(layout, header.get(), nullptr);
    EXPECT_EQ(places.header.y1, 50);
    EXPECT_EQ(places.body.y0, 50);
}

TEST(header_over_body_test, the_body_is_measured_in_the_height_the_header_leaves) {
    SP<sized_control> header = sized({1, 2}, {40, 20});
    SP<sized_control> body = sized({3, 4}, {30, 15});
    const header_body_sizes sizes = measure_header_over_body(header.get(), body.get(), {100, 50});
    EXPECT_EQ(header->offers.back(), (vec2{100, 50}));
    EXPECT_EQ(body->offers.back(), (vec2{100, 30}));
    EXPECT_EQ(sizes.header.preferred, (vec2{40, 20}));
    EXPECT_EQ(sizes.body.minimum, (vec2{3, 4}));
    // Never a negative height, and nothing asked of a missing header.
    measure_header_over_body(header.get(), body.get(), {100, 10});
    EXPECT_EQ(body->offers.back(), (vec2{100, 0}));
    const header_body_sizes alone = measure_header_over_body(nullptr, body.get(), {100, 10});
    EXPECT_EQ(body->offers.back(), (vec2{100, 10}));
    EXPECT_EQ(alone.header.preferred, (vec2{0, 0}));
}

// A container that is only a header over a body cannot be laid out lower than the header's
// preferred height plus the body's minimum: the layout always gives the header its preferred height.
TEST(header_over_body_test, a_stacked_container_is_measured_with_the_header_at_its_preferred_height) {
    struct stack_case {
        const char* name;
        bool with_header;
        bool with_body;
        measure_result expected;
    };
    // The header's minimum is 4 high and it prefers 20; the body needs 7 and prefers 15.
    const stack_case cases[] = {
        {"both", true, true, {{35, 27}, {}, {60, 35}}},
        {"header only", true, false, {{12, 20}, {}, {60, 20}}},
        {"body only", false, true, {{35, 7}, {}, {30, 15}}},
        {"neither", false, false, {{0, 0}, {}, {0, 0}}},
    };
    for (const stack_case& c : cases) {
        SP<sized_control> header = sized({12, 4}, {60, 20});
        SP<sized_control> body = sized({35, 7}, {30, 15});
        const measure_result m = measure_stacked_header_over_body(
            c.with_header ? header.get() : nullptr, c.with_body ? body.get() : nullptr, {100, 50});
        EXPECT_EQ(m.minimum, c.expected.minimum) << c.name;
        EXPECT_EQ(m.preferred, c.expected.preferred) << c.name;
        if (c.with_body)
            EXPECT_EQ(body->offers.back(), (vec2{100, c.with_header ? 30.0 : 50.0})) << c.name;
    }
}

} // namespace
