// Bordered labels in their three corner modes, lowered and not, beside one whose colours are both
// transparent, on a headless window compared with their reviewed image. Set
// CORVANE_UPDATE_GOLDEN=1 to rewrite it after a deliberate change (and look at it first).
#include <string>
#include <vector>

#include "render/support/golden_image.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/widgets/labels/label_with_border_control.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

// Renders columns of bordered labels in a headless window and compares the pixels with stored
// images. A fake theme supplies the container's tint and margins and the text colour, while box
// colours, radii and widths are set on the labels. Each test builds the control tree, opens it in
// a window, pumps the pending work and only then reads the pixels back. The size is asserted
// before the comparison, since the buffer is indexed by the expected width. The second test also
// examines pixels directly, so text escaping its box fails without relying on the image.
value opaque_rgba(int r, int g, int b, int a = 255) {
    return value(value::array{value(r), value(g), value(b), value(a)});
}

class label_with_border_golden_test : public window_test {
protected:
    // Runs once before the first test of the suite. The fonts have to be chosen before a label
    // shapes its text, as the image comparison depends on the glyphs.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(label_with_border_golden_test, corner_modes_match_their_reviewed_image) {
    const SP<fake_theme> theme(new fake_theme);
    // Entries are keyed by control class name, so the tint, margins and spacing go to the column
    // and the text colour to each label without setting them one by one.
    theme->add("linear_container_control")
        .set("layer0.tint", opaque_rgba(250, 250, 250))
        .set("layer0.opacity", value(1.0))
        .set("content_margin", value(value::array{value(6), value(6), value(6), value(6)}))
        .set("spacing", value(6));
    theme->add("label_with_border_control").set("fg", opaque_rgba(20, 30, 60));

    const SP<linear_container_control> column(new linear_container_control(linear_container_control::column));
    column->set_theme(theme.get());
    struct shown {
        const char* text;
        int corner_mode;
        bool lowered;
        bool coloured;
    };
    const shown labels[] = {
        {"main", 0, true, true},
        {"origin/main", 1, false, true},
        {"v1.2", 2, true, true},
        {"plain", 0, true, false},
    };
    std::vector<SP<label_with_border_control>> made;
    for (const shown& s : labels) {
        SP<label_with_border_control> l(new label_with_border_control);
        l->set_text(s.text);
        l->set_corner_mode(s.corner_mode);
        l->set_lowered(s.lowered);
        // A label left out here keeps its transparent colours and shows that the lowered flag
        // brings out no box by itself.
        if (s.coloured) {
            set_property(*l, "border_color", opaque_rgba(40, 90, 160));
            set_property(*l, "background_color", opaque_rgba(210, 228, 250));
            set_property(*l, "border_radius", value(value::array{value(6), value(6), value(6), value(6)}));
            // The horizontal and vertical widths differ, so a mix-up of the sides would show in
            // the image.
            set_property(*l, "border_width", value(value::array{value(1), value(2), value(1), value(2)}));
        }
        // The number of labels made so far is the next free index. The label must be appended to
        // the vector after this line, or the indices would start at 1.
        column->insert_child(l.get(), int32_t(made.size()));
        made.push_back(l);
    }

    constexpr int width = 120, height = 110;
    window_impl* w = open(column.get(), width, height);
    ASSERT_NE(w, nullptr);
    // Layout and painting happen as the window's pending work is handled, so the pixels must not
    // be read before this.
    pump();
    int drawn_width = 0, drawn_height = 0;
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &drawn_width, &drawn_height);
    // A window of another size would make the comparison below read the buffer with the wrong row
    // length, so the test stops here.
    ASSERT_EQ(drawn_width, width);
    ASSERT_EQ(drawn_height, height);
    test_support::check_against_golden("label_with_border_corners", pixels, width, height);
}

// A box given less room than its name (a 200-character branch in a narrow column) ends the name
// with an ellipsis inside its border: nothing is drawn in the margin beside it.
TEST_F(label_with_border_golden_test, a_name_wider_than_its_box_is_cut_inside_the_border) {
    const SP<fake_theme> theme(new fake_theme);
    theme->add("linear_container_control")
        .set("layer0.tint", opaque_rgba(250, 250, 250))
        .set("layer0.opacity", value(1.0))
        .set("content_margin", value(value::array{value(12), value(6), value(12), value(6)}));
    theme->add("label_with_border_control").set("fg", opaque_rgba(20, 30, 60));
    const SP<linear_container_control> column(new linear_container_control(linear_container_control::column));
    // The theme is set on the column before the badge is inserted, and the badge takes its text
    // colour from there.
    column->set_theme(theme.get());
    SP<label_with_border_control> badge(new label_with_border_control);
    // 8 characters and 192 wide letters make 200, far more than a box of at most 160 - 12 - 12 =
    // 136 units can show.
    badge->set_text("feature/" + std::string(192, 'w'));
    set_property(*badge, "border_color", opaque_rgba(40, 90, 160));
    set_property(*badge, "background_color", opaque_rgba(210, 228, 250));
    set_property(*badge, "border_width", value(value::array{value(1), value(1), value(1), value(1)}));
    set_property(*badge, "content_margin", value(value::array{value(3), value(1), value(3), value(1)}));
    column->insert_child(badge.get(), 0);

    constexpr int width = 160, height = 40;
    window_impl* w = open(column.get(), width, height);
    ASSERT_NE(w, nullptr);
    pump();
    int drawn_width = 0, drawn_height = 0;
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &drawn_width, &drawn_height);
    ASSERT_EQ(drawn_width, width);
    ASSERT_EQ(drawn_height, height);
    // The column keeps 12 units free on the right, so the box may reach x = 148 at most. If the
    // box itself were too wide, the pixel scan below would blame the text for it.
    ASSERT_LE(badge->bounds().x1, width - 12.0);
    // The scan covers columns 149 to 159 over the full height and skips column 148, right at the
    // box's edge. The mask drops the alpha, and FAFAFA is the column's tint of 250, 250, 250, so a
    // pixel of another colour counts as stray.
    size_t stray = 0;
    for (int y = 0; y < height; ++y)
        for (int x = width - 11; x < width; ++x)
            stray += (pixels[size_t(y) * width + size_t(x)] & 0xFFFFFF) != 0xFAFAFAu;
    EXPECT_EQ(stray, 0u) << "pixels drawn in the margin right of the box";
    // The cut name is drawn: dark ink inside the box.
    size_t ink = 0;
    for (uint32_t p : pixels)
        ink += ((p >> 16) & 0xFF) < 120;
    EXPECT_GT(ink, 40u);
    test_support::check_against_golden("label_with_border_elided", pixels, width, height);
}

} // namespace
