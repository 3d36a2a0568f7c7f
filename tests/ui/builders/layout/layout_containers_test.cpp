// The group layout's three groups, the delayed-resize container's 100 ms follow on a manual clock,
// and bounds animations that jump, glide and retarget.
#include "ui/builders/layout/group_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/concurrency/clock.h"
#include "ui/builders/layout/bounds_animation.h"
#include "ui/builders/layout/delayed_resize_container.h"
#include "ui/builders/support/sized_builder.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/tree/animation_clock.h"

namespace {

// Replaces the global animation clock for the lifetime of the object and resets it at the end, so
// no later test sees a dangling pointer. The tests never move this clock; they pass explicit times
// to advance_animations, counted from the fixed animation_time().
struct manual_animation_clock {
    manual_tick_clock clock{1000};
    manual_animation_clock() { set_animation_clock(&clock); }
    ~manual_animation_clock() { set_animation_clock(nullptr); }
};

TEST(group_layout, places_the_three_groups) {
    struct row {
        const char* name;
        double width;
        uint64_t leading;
        uint64_t trailing;
        int children;
        std::vector<double> x;     // each child's left edge
        std::vector<bool> visible; // each child's visibility
    };
    // Children 30 × 10, spacing and margin 4.
    const row rows[] = {
        {"fewer children than leading: all left", 200, 3, 1, 2, {4, 38}, {true, true}},
        {"centred on the whole width", 200, 1, 1, 3, {4, 85, 166}, {true, true, true}},
        {"centred between the groups when the middle is taken",
         200,
         3,
         0,
         4,
         {4, 38, 72, 134},
         {true, true, true, true}},
        {"room for the left group", 120, 2, 1, 3, {4, 38, 86}, {true, true, true}},
        {"the left group hides first", 100, 2, 1, 3, {4, 38, 66}, {false, false, true}},
    };
    // The expected edges are in units of scale 1, so another test's scale must not reach them.
    ui_scale_guard scale(1);
    // At width 200 a trailing child starts at 200 - 4 - 30 = 166 and a centred one at (200 - 30) /
    // 2 = 85. In row three the left group ends at 102, past 85, so the middle child is centred
    // between 102 and 196: 102 + (94 - 30) / 2 = 134. At width 100 the trailing child starts at
    // 66, but the left group would end at 68, so that group hides.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        group_layout_builder b;
        b.leading_count = r.leading;
        b.trailing_count = r.trailing;
        for (int i = 0; i < r.children; ++i)
            b.add(std::make_unique<sized_builder>(vec2{30, 10}));
        const SP<control> made = b.create();
        auto& layout = static_cast<group_layout_control&>(*made);
        made->set_bounds({0, 0, r.width, 30});
        // No window is attached to run a layout pass, so the test calls the layout itself.
        made->on_layout();
        ASSERT_EQ(layout.items.size(), size_t(r.children));
        for (int i = 0; i < r.children; ++i) {
            SCOPED_TRACE(i);
            // Hidden children are still given their bounds, so position and visibility are checked
            // separately. The top is (30 - 10) / 2 = 10 in each row.
            EXPECT_EQ(layout.items[size_t(i)]->bounds(), (rect{r.x[size_t(i)], 10, r.x[size_t(i)] + 30, 20}));
            EXPECT_EQ(layout.items[size_t(i)]->visible(), r.visible[size_t(i)]);
        }
    }
}

TEST(group_layout, measures_takes_only_primary_presses_and_reconciles_by_position) {
    ui_scale_guard scale(1);
    group_layout_builder b;
    b.add(std::make_unique<sized_builder>(vec2{30, 10}));
    b.add(std::make_unique<sized_builder>(vec2{20, 16}));
    const SP<control> made = b.create();
    // Widths add up with one gap between the two children, while the height takes the taller
    // child; the margin of 4 counts on both sides. The offered 500 × 50 does not stretch the
    // result.
    EXPECT_EQ(made->measure({500, 50}).preferred, (vec2{30 + 4 + 20 + 8, 16 + 8}));

    px_event_t press(px_event_mouse_button, nullptr);
    press.button.button = px_button_left;
    press.button.click_count = 1;
    EXPECT_TRUE(made->handle_event(press));
    press.button.button = px_button_right;
    EXPECT_FALSE(made->handle_event(press));

    auto& layout = static_cast<group_layout_control&>(*made);
    control* first = layout.items[0].get();
    group_layout_builder fewer;
    fewer.add(std::make_unique<sized_builder>(vec2{30, 10}));
    fewer.update(*made);
    ASSERT_EQ(layout.items.size(), 1u);
    EXPECT_EQ(layout.items[0].get(), first);
    // The surplus item must leave the child list as well as items, or it would stay in the tree.
    EXPECT_EQ(made->first_child()->next_sibling(), nullptr);
}

TEST(delayed_resize_container, follows_the_child_through_snapped_heights_in_100_ms) {
    manual_animation_clock time;
    ui_scale_guard scale(1);
    delayed_resize_container_builder b(std::make_unique<sized_builder>(vec2{50, 20}), true);
    const SP<control> made = b.create();
    auto& container = static_cast<delayed_resize_container_control&>(*made);
    // The first measure takes the child's size at once; there is nothing to glide from yet.
    EXPECT_EQ(container.measure({0, 0}).preferred, (vec2{50, 20}));

    delayed_resize_container_builder hold(std::make_unique<sized_builder>(vec2{50, 20}), false);
    hold.update(container);
    auto* child = static_cast<sized_control*>(container.first_child());
    // Resizes the child directly, so the container's held size and the child's wish now differ.
    child->resize({60, 120}, {60, 120});
    EXPECT_EQ(container.measure({0, 0}).preferred, (vec2{50, 20})) << "held while not following";

    delayed_resize_container_builder follow(std::make_unique<sized_builder>(vec2{50, 20}), true);
    // The builder still names 50 × 20, yet the container goes to 60 × 120 below: updating does not
    // put the child back to the builder's size.
    follow.update(container);
    const double start = animation_time();
    // The heights go from 20 to 120 and fit the curve t²(3 - 2t), rounded to whole units. At a
    // quarter of the time it gives 0.15625, so 20 + 15.6 becomes 36; at three quarters it gives
    // 0.84375, so 104.4 becomes 104.
    const std::vector<std::pair<double, double>> steps = {{0.025, 36}, {0.05, 70}, {0.075, 104}, {0.1, 120}};
    for (const auto& [dt, height] : steps) {
        SCOPED_TRACE(dt);
        const bool running = container.advance_animations(start + dt);
        EXPECT_EQ(container.size(), (vec2{60, height})) << "the width follows at once";
        EXPECT_EQ(container.measure({0, 0}).preferred, container.size());
        // The result tells whether another step is needed, so the step that reaches the end
        // already answers false.
        EXPECT_EQ(running, dt < 0.1);
    }
}

TEST(animate_bounds, jumps_when_never_placed_glides_otherwise_and_retargets_within_67_ms) {
    manual_animation_clock time;
    fake_window w;
    const SP<control> root(new control);
    w.set_root_control(root.get());
    const SP<control> c(new control);
    root->add_child(c.get());

    animate_bounds(*c, {10, 10, 50, 50});
    EXPECT_EQ(c->bounds(), (rect{10, 10, 50, 50})) << "never placed: at once";
    // Only the origin decides whether to glide: here the top left corner stays at (10, 10), so the
    // new size applies directly.
    animate_bounds(*c, {10, 10, 90, 60});
    EXPECT_EQ(c->bounds(), (rect{10, 10, 90, 60})) << "a size change alone is not animated";
    EXPECT_EQ(c->find_animation("bounds"), nullptr);

    const double now = animation_time();
    animate_bounds(*c, {110, 10, 190, 60});
    auto* glide = dynamic_cast<bounds_animation*>(c->find_animation("bounds"));
    ASSERT_NE(glide, nullptr);
    // Starting the glide moves nothing; the bounds change when the animation is advanced.
    EXPECT_EQ(c->bounds(), (rect{10, 10, 90, 60}));
    // 33.5 ms is half of 67 ms, so the left edge has covered half of the way from 10 to 110.
    c->advance_animations(now + 0.0335);
    EXPECT_NEAR(c->bounds().x0, 60, 1e-6) << "half way at half time";
    EXPECT_NEAR(c->bounds().x1, 140, 1e-6);

    animate_bounds(*c, {210, 10, 290, 60});
    EXPECT_EQ(c->find_animation("bounds"), glide) << "retargeted, not restarted";
    // The clock still reads now, so the retargeted glide also ends at now + 0.067, at the new
    // target.
    EXPECT_EQ(glide->keyframes().front().time, now);
    EXPECT_FALSE(c->advance_animations(now + 0.067));
    EXPECT_EQ(c->bounds(), (rect{210, 10, 290, 60}));
}

TEST(clip_rect_to_size, rounds_the_left_edge_up_and_cuts_to_the_size) {
    // The left edge 1.2 rounds up to 2, and the width limit of 20 then puts the right edge at 22.
    // The height of 50 is within 100 and stays.
    EXPECT_EQ(clip_rect_to_size({1.2, 0, 100, 50}, {20, 100}), (rect{2, 0, 22, 50}));
    EXPECT_EQ(clip_rect_to_size({3, 4, 10, 8}, {20, 20}), (rect{3, 4, 10, 8}));
}

} // namespace
