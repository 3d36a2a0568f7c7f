// Bordered labels' properties: colours relayout only when an alpha turns zero or non-zero, and the
// rectangles are stored in device pixels of the UI scale.
#include "core/support/json_test_values.h"
#include "ui/widgets/labels/label_with_border_control.h"

#include <gtest/gtest.h>

#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

using test_support::rgba;

// Checks that a bordered label reports only those changes that alter its room or its looks, and
// how its box enters the measure. Colours and rectangles are set by property name, as a theme
// would set them, and a counting parent and a fake window record the notices. The box takes room
// while a colour is visible, so an alpha moving between zero and non-zero needs a relayout and
// other colour changes just a repaint. Later tests compare the measure with that of a plain label
// and read the radii left by each corner mode.
TEST(label_with_border_control, colours_relayout_only_when_an_alpha_crosses_zero) {
    fake_window w;
    const SP<counting_parent> root(new counting_parent);
    root->set_bounds({0, 0, 200, 50});
    w.set_root_control(root.get());
    const SP<label_with_border_control> l(new label_with_border_control);
    root->add_child(l.get());
    l->set_bounds({0, 0, 100, 20});
    for (const char* name : {"border_color", "background_color"}) {
        struct step {
            value color;
            int measure_changes;
            bool repaint;
        } steps[] = {
            {rgba(255, 0, 0, 255), 1, true}, // visible: room appears
            {rgba(0, 255, 0, 128), 0, true}, // visible to visible: repaint only
            {rgba(0, 255, 0, 128), 0, false}, {rgba(0, 255, 0, 0), 1, true}, // gone: room goes
            {rgba(9, 9, 9, 0), 0, true},
        };
        // The steps depend on their order, since each starts from the colour left by the one
        // before. The last one ends transparent, so the second property again starts with no
        // visible box.
        for (int i = 0; i < 5; ++i) {
            const step& s = steps[i];
            root->measure_changes = 0;
            w.clear_records();
            // Setting the identical colour again must do nothing, while the last step changes only
            // the colour beneath a zero alpha: that is still a different value and repaints, but
            // takes no room.
            set_property(*l, name, s.color);
            EXPECT_EQ(root->measure_changes, s.measure_changes) << name << " step " << i;
            EXPECT_EQ(!w.invalidated.empty(), s.repaint) << name << " step " << i;
        }
    }
}

TEST(label_with_border_control, rectangles_are_scaled_and_a_change_tells_the_parent) {
    const ui_scale_guard guard(1.5);
    const SP<counting_parent> root(new counting_parent);
    const SP<label_with_border_control> l(new label_with_border_control);
    root->add_child(l.get());
    for (const char* name : {"content_margin", "border_width", "border_radius"}) {
        root->measure_changes = 0;
        set_property(*l, name, value(value::array{value(1), value(2), value(3), value(5)}));
        EXPECT_EQ(root->measure_changes, 1) << name;
        set_property(*l, name, value(value::array{value(1), value(2), value(3), value(5)}));
        // The counter is not reset between the two settings, so a total of 1 means the equal
        // rectangle was recognised and ignored. This has to work on scaled values, as those are
        // what is stored.
        EXPECT_EQ(root->measure_changes, 1) << name;
    }
    // At scale 1.5 the input {1, 2, 3, 5} becomes {1.5, 3, 4.5, 7.5} and is rounded to whole
    // pixels with halves going up, giving {2, 3, 5, 8}.
    EXPECT_EQ(l->border_radius(), (rect{2, 3, 5, 8}));
    EXPECT_EQ(find_property(label_with_border_control::class_record(), "border_color")->index,
              find_property(label_control::class_record(), "faded")->index + 1);
}

} // namespace

namespace {

// Has its own name because GoogleTest allows one fixture class per suite, and
// label_with_border_control already names a suite of plain TESTs.
class label_with_border_measure : public widget_font_test {};

TEST_F(label_with_border_measure, a_visible_box_adds_the_margins_and_two_units_and_a_clear_one_nothing) {
    const ui_scale_guard guard(1);
    const SP<label_control> plain(new label_control("feature"));
    const SP<label_with_border_control> l(new label_with_border_control);
    l->set_text("feature");
    const vec2 text = plain->measure({500, 100}).preferred;
    EXPECT_EQ(l->measure({500, 100}).preferred, text) << "both colours transparent: a plain label";
    EXPECT_EQ(l->content_margin(), (rect{4, 0, 4, 0}));

    // The highest byte is the alpha, so this is an opaque colour, and one visible colour is enough
    // to make the box count.
    l->set_background_color(rgba8{0xFF00FF00});
    const measure_result boxed = l->measure({500, 100});
    // The default margins of 4 left and right add 8 to the width. Above and below they are 0, so
    // the 2 units of height come from the box itself.
    EXPECT_EQ(boxed.preferred, (vec2{text.x + 8, text.y + 2}));
    EXPECT_EQ(boxed.minimum, boxed.preferred);

    // The background stays opaque here, so the zero width comes from the missing text and not from
    // the box having vanished.
    l->set_text("");
    EXPECT_EQ(l->measure({500, 100}).preferred.x, 0) << "without text the horizontal margins take no room";
}

TEST(label_with_border_corners, the_corner_mode_squares_one_side) {
    const SP<label_with_border_control> l(new label_with_border_control);
    set_property(*l, "border_radius", value(value::array{value(1), value(2), value(3), value(4)}));
    const struct {
        int mode;
        std::vector<float> radii;
    } rows[] = {{0, {1, 2, 3, 4}}, {1, {1, 0, 0, 4}}, {2, {0, 2, 3, 0}}};
    // Mode 1 keeps the first and last radius and clears the two between, mode 2 does the reverse,
    // and mode 0 passes the four through. The stored border_radius is not altered, which is why
    // one label can serve each mode in turn.
    for (const auto& r : rows) {
        l->set_corner_mode(r.mode);
        float radii[4];
        l->corner_radii(radii);
        EXPECT_EQ(std::vector<float>(radii, radii + 4), r.radii) << r.mode;
    }
}

} // namespace
