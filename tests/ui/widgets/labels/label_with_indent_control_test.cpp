// The indented label's class record and its indent: scaled, never negative, NaN stored each time,
// and the default that holds only at zero; its measure and drawing moved by the indent, faded.
#include "ui/widgets/labels/label_with_indent_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/support/recording_render_context.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// Checks the indent property a label gains on top of the inherited ones, from its registration to
// its effect on measuring and drawing. Setting the indent scales it, clamps it at zero and
// compares it with the stored value; a difference alone notifies the parent and repaints. The
// stored value then widens the measure and shifts the text while drawing. The tests hold a UI
// scale guard while setting an indent, because the scale is applied at that moment.
TEST(label_with_indent_control, one_record_with_indent_numbered_after_the_inherited_properties) {
    const control_class_info& record = label_with_indent_control::class_record();
    EXPECT_EQ(&record, &label_with_indent_control::class_record());
    EXPECT_EQ(record.name(), "label_with_indent_control");
    EXPECT_EQ(record.parent(), &label_control::class_record());
    EXPECT_EQ(record.properties().in_index_order().size(), 1u);
    const property* indent = find_property(record, "indent");
    ASSERT_NE(indent, nullptr);
    EXPECT_EQ(indent->index, find_property(label_control::class_record(), "faded")->index + 1);
}

TEST(label_with_indent_control, the_indent_is_scaled_clamped_and_notifies_on_change) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        double scale;
        double set;
        double stored; // NaN: stored as NaN
        int notices;   // parent notices (and repaints) for this one setting
    };
    // With scale 1.5 an indent of 4 is stored as 6. Setting -3 is clamped to 0, which is already
    // stored, so it gives no notice although the caller passed a new number.
    const row rows[] = {
        {1, 7, 7, 1}, {1.5, 4, 6, 1},   {1, -3, 0, 0},
        {2, 0, 0, 0}, {1, nan, nan, 1}, // NaN never equals what is stored, not even NaN
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.set);
        const ui_scale_guard guard(r.scale);
        fake_window w;
        // Window, parent and label are new for each row, so measure_changes starts at 0 and the
        // stored indent at its default.
        const SP<counting_parent> parent(new counting_parent);
        w.set_root_control(parent.get());
        const SP<label_with_indent_control> l(new label_with_indent_control("x"));
        parent->add_child(l.get());
        l->set_bounds({0, 0, 40, 10});
        // Adding the label and setting its bounds may already have invalidated the window, which
        // would hide a missing or an unwanted repaint from set_indent.
        w.clear_records();
        l->set_indent(r.set);
        // NaN compares unequal to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(r.stored))
            EXPECT_TRUE(std::isnan(l->get_indent()));
        else
            EXPECT_EQ(l->get_indent(), r.stored);
        EXPECT_EQ(parent->measure_changes, r.notices);
        EXPECT_EQ(!w.invalidated.empty(), r.notices > 0);
        EXPECT_EQ(parent->layouts, 0) << "no layout mark of its own";
        // The counter still holds the first notice. Reaching 2 shows that a repeated NaN counts as
        // a change, where a repeated ordinary value would be ignored.
        if (std::isnan(r.set)) {
            l->set_indent(r.set);
            EXPECT_EQ(parent->measure_changes, 2);
        }
    }
}

TEST(label_with_indent_control, equals_its_default_exactly_at_zero_at_any_scale) {
    for (const double scale : {1.0, 2.0}) {
        const ui_scale_guard guard(scale);
        const SP<label_with_indent_control> l(new label_with_indent_control("x"));
        const property* indent = find_property(label_with_indent_control::class_record(), "indent");
        EXPECT_TRUE(indent->is_default(*l));
        // At scale 2 this is stored as 2. The default check works at both scales because zero is
        // the one value that scaling leaves alone.
        l->set_indent(1);
        EXPECT_FALSE(indent->is_default(*l));
        indent->reset_to_default(*l);
        EXPECT_EQ(l->get_indent(), 0);
        EXPECT_TRUE(indent->is_default(*l));
    }
}

TEST(label_with_indent_control, measures_and_draws_its_text_moved_by_the_indent) {
    // This is a plain TEST without the font fixture, so it has to choose the test fonts itself
    // before the labels are measured.
    test_support::use_test_fonts();
    // Holding the scale at 1 lets the 12 set below appear unchanged in the widths and in the
    // recorded translation.
    ui_scale_guard scale(1);
    SP<label_with_indent_control> plain(new label_with_indent_control("Ada Lovelace"));
    SP<label_with_indent_control> indented(new label_with_indent_control("Ada Lovelace"));
    indented->set_indent(12);
    // Nothing here switched fading on: this kind of label starts faded, unlike the plain
    // label_control.
    EXPECT_TRUE(indented->faded());
    const measure_result a = plain->measure({300, 20});
    const measure_result b = indented->measure({300, 20});
    EXPECT_EQ(b.preferred.x, a.preferred.x + 12);
    // The minimum must grow as well, or a parent giving just the minimum would cut the text by the
    // indent.
    EXPECT_EQ(b.minimum.x, a.minimum.x + 12);
    EXPECT_EQ(b.preferred.y, a.preferred.y);

    indented->set_bounds({0, 0, 300, 20});
    test_support::recording_render_context r;
    indented->draw(r, indented->local_rect());
    // A translation left behind would shift whatever is drawn next with the same context.
    EXPECT_EQ(r.get_translation(), (vec2{0, 0})) << "the translation is undone";
    bool translated = false;
    for (const test_support::recorded_call& c : r.calls())
        translated |= c.operation == "translate" && c.arguments.find("12") != std::string::npos;
    EXPECT_TRUE(translated) << r.log();
}

} // namespace
