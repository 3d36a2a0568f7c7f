// The line container's spacing property: stored scaled and unclamped, a change that rounds to the
// stored value does nothing, NaN is stored every time, and the default holds only at exactly 4.
#include "ui/controls/containers/line_container_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/probe_control.h"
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

} // namespace
