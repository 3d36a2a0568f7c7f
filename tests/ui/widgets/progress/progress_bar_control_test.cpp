// Progress bars: the clamped fraction, the gauge's rectangle (never reversed), one relayout per
// change, and the measure around the gauge.
#include "ui/widgets/progress/progress_bar_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/widgets/support/widget_test_support.h"

namespace {

// Drives a progress bar through set_progress and update_layout, then reads the gauge's bounds, the
// only visible result of a fraction. A new fraction only marks the layout dirty, so the gauge has
// its new rectangle after the next layout and not before. The tests cover out-of-range fractions,
// repeated values and content margins.
rect gauge_after(progress_bar_control& bar, float fraction) {
    bar.set_progress(fraction);
    bar.update_layout();
    return bar.gauge().bounds();
}

TEST(progress_bar_control, the_fraction_is_clamped_and_sizes_the_gauge) {
    const SP<progress_bar_control> bar(new progress_bar_control);
    EXPECT_STREQ(bar->gauge().class_name(), "progress_gauge_control");
    bar->set_bounds({0, 0, 200, 12});
    struct row {
        float fraction;
        float stored;
        rect gauge;
    } rows[] = {
        {0.25f, 0.25f, {0, 0, 50, 12}},
        {1.7f, 1, {0, 0, 200, 12}},
        {std::numeric_limits<float>::quiet_NaN(), 0, {0, 0, 0, 12}},
        {-3, 0, {0, 0, 0, 12}},
        {std::numeric_limits<float>::infinity(), 1, {0, 0, 200, 12}},
    };
    for (const row& r : rows) {
        // set_progress returns the value it stored, so the clamp is checked apart from the layout.
        // NaN is stored as 0 and infinity as 1.
        EXPECT_EQ(bar->set_progress(r.fraction), r.stored) << r.fraction;
        EXPECT_EQ(gauge_after(*bar, r.fraction), r.gauge) << r.fraction;
    }
}

TEST(progress_bar_control, the_same_value_twice_relayouts_once) {
    const SP<counting_parent> parent(new counting_parent);
    const SP<progress_bar_control> bar(new progress_bar_control);
    parent->add_child(bar.get());
    bar->set_bounds({0, 0, 100, 10});
    parent->update_layout();
    bar->set_progress(0.5f);
    EXPECT_TRUE(bar->layout_dirty());
    // The gauge's new size asks for a second pass, as windows run them.
    parent->update_layout();
    parent->update_layout();
    ASSERT_FALSE(parent->descendant_layout_dirty());
    // The stored value is already 0.5, so neither the bar nor its parent may become dirty again.
    bar->set_progress(0.5f);
    EXPECT_FALSE(bar->layout_dirty());
    EXPECT_FALSE(parent->descendant_layout_dirty());
}

TEST(progress_bar_control, a_left_margin_never_reverses_the_gauge) {
    const SP<progress_bar_control> bar(new progress_bar_control);
    bar->set_content_margin({10, 2, 4, 3});
    bar->set_bounds({0, 0, 100, 12});
    // The right edge is the fraction of 96, the width less the right margin, but at least the left
    // margin. 0.05 gives 4.8, held at 10 for an empty gauge; 0.5 gives 48.
    EXPECT_EQ(gauge_after(*bar, 0.05f), (rect{10, 2, 10, 9}));
    EXPECT_EQ(gauge_after(*bar, 0.5f), (rect{10, 2, 48, 9}));
    const measure_result m = bar->measure({100, 12});
    // The margins alone: 10 + 4 across and 2 + 3 down.
    EXPECT_EQ(m.minimum, (vec2{14, 5}));
    EXPECT_EQ(m.preferred, (vec2{14, 5}));
}

} // namespace
