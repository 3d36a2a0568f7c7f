// The line container's spacing property: stored scaled and unclamped, a change that rounds to the
// stored value does nothing, NaN is stored every time, and the default holds only at exactly 4;
// its measure and its layout left to right, centred vertically and cut at the right edge.
#include "ui/controls/containers/line_container_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/support/ui_scale_guard.h"

namespace {

// Spacing as a fresh container's parent sees it.
struct spaced {
    SP<probe_control> parent{new probe_control};
    SP<line_container_control> line{new line_container_control};
    spaced() {
        parent->add_child(line.get());
        line->update_layout();
        parent->update_layout();
        parent->measure_changes = 0;
    }
};

TEST(line_container_control, spacing_settings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        const char* name;
        double scale;
        double set;
        double stored;
        bool changed;
    };
    const row rows[] = {
        {"rounds to the stored 4: nothing happens", 1, 4.3, 4, false},
        {"a new value", 1, 9, 9, true},
        {"negative, not clamped", 1, -2.4, -2, true},
        {"scaled on the way in", 1.5, 4, 6, false},
        {"NaN", 1, nan, nan, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const ui_scale_guard guard(r.scale);
        spaced s;
        ASSERT_FALSE(s.line->layout_dirty());
        const double before = s.line->get_spacing();
        s.line->set_spacing(r.set);
        if (std::isnan(r.stored))
            EXPECT_TRUE(std::isnan(s.line->get_spacing()));
        else
            EXPECT_EQ(s.line->get_spacing(), r.stored);
        EXPECT_EQ(s.parent->measure_changes, r.changed ? 1 : 0);
        EXPECT_EQ(s.line->layout_dirty(), r.changed);
        if (!r.changed)
            EXPECT_EQ(s.line->get_spacing(), before);
        if (std::isnan(r.set)) {
            s.line->set_spacing(nan);
            EXPECT_EQ(s.parent->measure_changes, 2) << "NaN never equals the stored NaN";
        }
    }
}

TEST(line_container_control, without_a_parent_it_only_stores_and_marks_itself) {
    const ui_scale_guard guard(1);
    const SP<line_container_control> line(new line_container_control);
    line->set_spacing(10);
    EXPECT_EQ(line->get_spacing(), 10);
    EXPECT_FALSE(line->measure_cached());
    EXPECT_TRUE(line->layout_dirty());
}

TEST(line_container_control, the_default_holds_only_for_a_stored_four) {
    const property* spacing = find_property(line_container_control::class_record(), "spacing");
    ASSERT_NE(spacing, nullptr);
    EXPECT_EQ(line_container_control::class_record().parent(), &themed_control::class_record());
    {
        const ui_scale_guard guard(1);
        const SP<line_container_control> line(new line_container_control);
        EXPECT_TRUE(spacing->is_default(*line));
    }
    const ui_scale_guard guard(2);
    const SP<line_container_control> line(new line_container_control);
    EXPECT_EQ(line->get_spacing(), 8);
    EXPECT_FALSE(spacing->is_default(*line)) << "the default compares with the stored, scaled value";
    spacing->reset_to_default(*line);
    EXPECT_EQ(line->get_spacing(), 8);
}

TEST(line_container_control, lays_children_out_left_to_right_centred_and_cut_at_the_right_edge) {
    ui_scale_guard scale(1);
    SP<line_container_control> line(new line_container_control);
    SP<sized_control> a(new sized_control({0, 0}, {30, 10}));
    SP<sized_control> b(new sized_control({0, 0}, {40, 15}));
    SP<sized_control> c(new sized_control({0, 0}, {20, 6}));
    for (control* child :
         {static_cast<control*>(a.get()), static_cast<control*>(b.get()), static_cast<control*>(c.get())})
        line->add_child(child);
    const measure_result m = line->measure({200, 20});
    EXPECT_EQ(m.preferred, (vec2{30 + 4 + 40 + 4 + 20, 15}));
    EXPECT_EQ(m.minimum, (vec2{0, 0}));
    // The second child is offered what the first left.
    EXPECT_EQ(b->offers.back(), (vec2{170, 20}));

    // 60 wide: the second child is cut, the third gets no width; 16 high: 10 centres at 3, 15 at 0.5
    // rounded towards zero, 6 at 5.
    line->set_bounds({0, 0, 60, 16});
    line->update_layout();
    EXPECT_EQ(a->bounds(), (rect{0, 3, 30, 13}));
    EXPECT_EQ(b->bounds(), (rect{34, 0, 60, 15}));
    EXPECT_EQ(c->bounds().x1 - c->bounds().x0, 0);
    EXPECT_EQ(c->bounds().y0, 5);

    // The measure is cached per offered size until a child changes.
    const size_t offers = a->offers.size();
    line->measure({200, 20});
    EXPECT_EQ(a->offers.size(), offers);
    a->resize({0, 0}, {50, 10});
    EXPECT_EQ(line->measure({200, 20}).preferred.x, 50 + 4 + 40 + 4 + 20);
}

} // namespace
