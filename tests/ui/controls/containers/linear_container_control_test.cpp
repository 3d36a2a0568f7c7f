// Rows and columns at UI scales 1, 1.5 and 2: measuring with empty children, spacing and margins,
// placement across the axis (centred children, fill_cross from the top margin to the inner height
// plus the top margin), expanding shares, mask bits past 31, the measure cache and the child order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/support/scaled_layout.h"
#include "ui/controls/support/sized_control.h"

namespace {

using linear_test = scaled_layout;

struct child_size {
    double width, height;
};

// A container of the orientation holding children of fixed minimum and preferred sizes, with a
// spacing of 4 and margins (2, 4, 6, 8) before UI scaling.
struct row_fixture {
    // The fixture keeps its own references to the container and its children, so tests can read
    // bounds and recorded offers by insertion index after the container has been changed.
    SP<linear_container_control> box;
    std::vector<SP<sized_control>> children;

    row_fixture(int32_t orientation, const std::vector<child_size>& sizes, double spacing = 4,
                rect margin = {2, 4, 6, 8})
        : box(new linear_container_control(orientation)) {
        box->set_spacing(spacing);
        box->set_content_margin(margin);
        for (const child_size& c : sizes) {
            children.push_back(sized({c.width, c.height}, {c.width, c.height}));
            // The position is taken after push_back, so it is 1 for the first child while the
            // container is still empty. It thus lies one past the end, which insert_child treats
            // as an append, and the container order matches the order of children.
            box->insert_child(children.back().get(), int32_t(children.size()));
        }
    }

    // The bounds have to be set before update_layout, as the layout divides up the size it finds
    // there. Child bounds read after this call belong to that size.
    void lay_out(double width, double height) {
        box->set_bounds({0, 0, width, height});
        box->update_layout();
    }
};

std::string at(double scale, const char* what) {
    return std::string(what) + " at scale " + std::to_string(scale);
}

// A child counts as empty by its length along the main axis. At scale 1 the row 10, 0, 20 needs 10
// + 20, one gap of 4 and margins of 8, so 42. Its empty child still sets the height, 7 + 12 = 19.
// In the column the same child is 7 high and therefore not empty, giving 15 + 2 * 4 + 12 = 35.
TEST_F(linear_test, measure_counts_no_spacing_for_empty_children) {
    struct case_t {
        const char* name;
        int32_t orientation;
        std::vector<child_size> children;
        bool fill_cross;
        // Holds the expected minimum, which the loop also requires of the preferred size. With
        // fill_cross the height stays at the offered 100 at all three scales, because the offer
        // already includes the margins.
        vec2 expected[3]; // at scales 1, 1.5 and 2
    };
    // Spacing 4, 6, 8; margins left + right 8, 12, 16 and top + bottom 12, 18, 24.
    const case_t cases[] = {
        {"row 10, 0, 20",
         linear_container_control::row,
         {{10, 5}, {0, 7}, {20, 3}},
         false,
         {{42, 19}, {48, 25}, {54, 31}}},
        {"column 5, 7, 3 high",
         linear_container_control::column,
         {{10, 5}, {0, 7}, {20, 3}},
         false,
         {{28, 35}, {32, 45}, {36, 55}}},
        {"row of empty children",
         linear_container_control::row,
         {{0, 5}, {0, 0}},
         false,
         {{8, 17}, {12, 23}, {16, 29}}},
        {"empty row", linear_container_control::row, {}, false, {{8, 12}, {12, 18}, {16, 24}}},
        {"row filling the offered height",
         linear_container_control::row,
         {{10, 5}},
         true,
         {{18, 100}, {22, 100}, {26, 100}}},
    };
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        use_scale(s);
        for (const case_t& c : cases) {
            // The fixture is built after use_scale, so spacing and margins are set under the scale
            // being tested. Child sizes are not scaled: the 10 and 20 wide children stay so at
            // scale 2, and just the gaps and margins grow.
            row_fixture f(c.orientation, c.children);
            f.box->set_fill_cross(c.fill_cross);
            const measure_result m = f.box->measure({200, 100});
            EXPECT_EQ(m.minimum.x, c.expected[i].x) << at(s, c.name);
            EXPECT_EQ(m.minimum.y, c.expected[i].y) << at(s, c.name);
            EXPECT_EQ(m.preferred.x, m.minimum.x) << at(s, c.name);
            EXPECT_EQ(m.preferred.y, m.minimum.y) << at(s, c.name);
            // The container sets no upper limit on either axis, and that holds for the row without
            // children as well.
            EXPECT_TRUE(std::isinf(m.maximum.x) && std::isinf(m.maximum.y)) << at(s, c.name);
        }
    }
}

// With fill_cross a column reports the offered width as its preferred width. An infinite offer
// cannot be a size, so the width falls back to what the content needs, 50 + 2 + 6 = 58. A parent
// that offers unlimited room thus still gets a finite number.
TEST_F(linear_test, an_unbounded_offer_is_not_claimed_across_the_axis) {
    use_scale(1);
    row_fixture f(linear_container_control::column, {{30, 5}, {50, 7}});
    f.box->set_fill_cross(true);
    const double inf = std::numeric_limits<double>::infinity();
    const measure_result m = f.box->measure({inf, inf});
    EXPECT_EQ(m.preferred.x, 58) << "the widest child and the margins";
    EXPECT_EQ(f.box->measure({200, inf}).preferred.x, 200) << "a bounded offer is still claimed";
}

TEST_F(linear_test, children_span_the_inner_height_from_the_top_margin_unless_centred) {
    struct case_t {
        const char* name;
        bool fill_cross;
        double first_height;
        rect first[3]; // the centred first child at scales 1, 1.5 and 2
    };
    // Inner height 40 - top - bottom: 28, 22 and 16; top margin 4, 6 and 8.
    const case_t cases[] = {
        {"centred", false, 5, {{2, 15, 12, 20}, {3, 14, 13, 19}, {4, 13, 14, 18}}},
        {"fill_cross ignores centring", true, 5, {{2, 4, 12, 32}, {3, 6, 13, 28}, {4, 8, 14, 24}}},
        {"taller than the inner height", false, 50, {{2, 4, 12, 32}, {3, 6, 13, 28}, {4, 8, 14, 24}}},
    };
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        use_scale(s);
        for (const case_t& c : cases) {
            row_fixture f(linear_container_control::row, {{10, c.first_height}, {0, 7}, {20, 3}});
            // Bit 0 stands for the first child. The other two are not centred and serve to show
            // that the mask leaves them spanning the inner height.
            f.box->set_centred_children(1);
            f.box->set_fill_cross(c.fill_cross);
            f.lay_out(100, 40);
            // Centring rounds down to a whole unit before the top margin is added. At scale 1 the
            // 5 high child has (28 - 5) / 2 = 11.5, so 11 + 4 = 15 and it runs from 15 to 20. A
            // child of 50 does not fit in 28, so it spans from 4 to 32 rather than starting above
            // the margin.
            EXPECT_EQ(f.children[0]->bounds(), c.first[i]) << at(s, c.name);
            // The empty child takes no spacing, so the next one starts where it does; both span
            // from the top margin to the inner height plus the top margin.
            const rect empty = f.children[1]->bounds();
            const rect last = f.children[2]->bounds();
            const double x = c.first[i].x1 + ui_scaled(4);
            EXPECT_EQ(empty, (rect{x, ui_scaled(4), x, 40 - ui_scaled(8)})) << at(s, c.name);
            EXPECT_EQ(last, (rect{x, ui_scaled(4), x + 20, 40 - ui_scaled(8)})) << at(s, c.name);
        }
    }
}

// The spare length is the width less the fixed children and the gaps, split evenly between the
// expanding children, whose own width of 3 does not count. At scale 1 the width is 68, so 68 - 10
// - 8 = 50 and each gets 25. A width of 12 leaves -6, which becomes a share of 0.
TEST_F(linear_test, expanding_children_share_the_spare_length) {
    for (const double s : layout_scales) {
        use_scale(s);
        const double sp = ui_scaled(4);
        struct case_t {
            const char* name;
            double width;
            double share;
        };
        const case_t cases[] = {
            {"50 spare", 10 + 2 * sp + 50, 25},
            {"negative spare", 12, 0},
        };
        for (const case_t& c : cases) {
            row_fixture f(linear_container_control::row, {{10, 5}, {3, 5}, {3, 5}}, 4, {});
            // Bits 1 and 2 make the second and third child expand. The next mask centres just the
            // second, so the two can be compared across the axis.
            f.box->set_fill_children(0b110);
            f.box->set_centred_children(0b10);
            f.box->set_fill_cross(true);
            f.lay_out(c.width, 20);
            EXPECT_EQ(f.children[0]->bounds(), (rect{0, 0, 10, 20})) << at(s, c.name);
            const rect first = f.children[1]->bounds();
            const rect second = f.children[2]->bounds();
            EXPECT_EQ(first.x0, 10 + sp) << at(s, c.name);
            EXPECT_EQ(first.x1 - first.x0, c.share) << at(s, c.name);
            EXPECT_EQ(second.x1 - second.x0, c.share) << at(s, c.name);
            // An expanding child with a share of 0 is treated like an empty one and takes no gap
            // after it, so both start at 10 + sp. With 25 each at scale 1, the first runs from 14
            // to 39 and the second starts at 43.
            EXPECT_EQ(second.x0, c.share > 0 ? first.x1 + sp : first.x1) << at(s, c.name);
            // With expanding children a centred child is centred even with fill_cross.
            EXPECT_EQ(first.y0, 7) << at(s, c.name);
            EXPECT_EQ(first.y1, 12) << at(s, c.name);
            EXPECT_EQ(second.y0, 0) << at(s, c.name);
            EXPECT_EQ(second.y1, 20) << at(s, c.name);
        }
    }
}

TEST_F(linear_test, empty_children_take_no_spacing_from_the_expanding_share) {
    for (const double s : layout_scales) {
        use_scale(s);
        const double sp = ui_scaled(4), top = ui_scaled(4), bottom = ui_scaled(8);
        // 10, an empty child and two expanding ones: one gap less than the children, so 50 spare.
        row_fixture f(linear_container_control::row, {{10, 5}, {0, 5}, {3, 5}, {3, 5}}, 4, {0, 4, 0, 8});
        f.box->set_fill_children(0b1100);
        f.box->set_fill_cross(true);
        // If the empty child were given a gap too, scale 1 would leave 68 - 10 - 12 = 46 and
        // shares of 23 instead of 25.
        f.lay_out(10 + 2 * sp + 50, 40);
        const double x = 10 + sp;
        // The empty child is still placed: it has no width, spans the inner height and sits where
        // the next child begins.
        EXPECT_EQ(f.children[1]->bounds(), (rect{x, top, x, 40 - bottom})) << s;
        EXPECT_EQ(f.children[2]->bounds(), (rect{x, top, x + 25, 40 - bottom})) << s;
        EXPECT_EQ(f.children[3]->bounds(), (rect{x + 25 + sp, top, x + 50 + sp, 40 - bottom})) << s;
    }
}

// Each child is offered the inner length less the children before it and their gaps. At scale 1
// the inner width is 92, so the first child is offered 92 and the second 92 - 10 - 4 = 78. The
// third is offered 78 too, since the empty child uses up nothing.
TEST_F(linear_test, children_are_offered_what_is_left_of_the_main_length) {
    for (const double s : layout_scales) {
        use_scale(s);
        const double sp = ui_scaled(4);
        const rect m{ui_scaled(2), ui_scaled(4), ui_scaled(6), ui_scaled(8)};
        const double inner_width = 100 - m.x0 - m.x1, inner_height = 50 - m.y0 - m.y1;
        row_fixture f(linear_container_control::row, {{10, 5}, {0, 5}, {20, 5}});
        const std::vector<vec2> expected{{inner_width, inner_height},
                                         {inner_width - 10 - sp, inner_height},
                                         {inner_width - 10 - sp, inner_height}};
        for (const bool expanding : {false, true}) {
            for (SP<sized_control>& child : f.children)
                child->offers.clear();
            // Bit 3 belongs to no child here, as the row has three. The mask is then non-zero
            // without an expanding child, and the offers must not differ from those with a mask of
            // 0. Changing the mask also drops the cached measure, so the children are asked again
            // after their offers were cleared.
            f.box->set_fill_children(expanding ? 0b1000 : 0);
            f.box->measure({100, 50});
            f.lay_out(100, 50);
            for (size_t i = 0; i < f.children.size(); ++i) {
                const std::vector<vec2>& offers = f.children[i]->offers;
                // Without this check a child that was never measured would pass, because the loop
                // below would have nothing to compare.
                ASSERT_FALSE(offers.empty()) << s << " child " << i;
                for (const vec2& offer : offers) {
                    EXPECT_EQ(offer.x, expected[i].x) << s << " child " << i << " expanding " << expanding;
                    EXPECT_EQ(offer.y, expected[i].y) << s << " child " << i << " expanding " << expanding;
                }
            }
        }
    }
}

// The two masks treat children past the 32nd differently. For expanding, the child index wraps
// round, so bit 1 also selects child 33. For centring, the index stops at 31, so bit 31 covers
// children 31, 32 and 33. Child 33 is therefore both expanding and centred.
TEST_F(linear_test, expanding_bits_repeat_every_32_children_and_centring_bits_stop_at_31) {
    for (const double s : layout_scales) {
        use_scale(s);
        std::vector<child_size> sizes(34, child_size{1, 2});
        // Spacing and margins are zero so that the widths add up exactly: 32 * 1 + 2 * 34 = 100,
        // which is why the last child must end at 100.
        row_fixture f(linear_container_control::row, sizes, 0, {});
        f.box->set_fill_children(0b10);
        f.box->set_centred_children(1u << 31);
        f.lay_out(100, 10);
        // 32 fixed children of width 1, two expanding ones (1 and 33) sharing 68.
        for (size_t i = 0; i < f.children.size(); ++i) {
            const rect b = f.children[i]->bounds();
            const bool expanding = i == 1 || i == 33;
            EXPECT_EQ(b.x1 - b.x0, expanding ? 34 : 1) << at(s, "child ") << i;
            const bool centred = i >= 31;
            EXPECT_EQ(b.y0, centred ? 4 : 0) << at(s, "child ") << i;
            EXPECT_EQ(b.y1, centred ? 6 : 10) << at(s, "child ") << i;
        }
        EXPECT_EQ(f.children[33]->bounds().x1, 100) << s;
    }
}

// At scale 1 the second child starts at 64 and is cut to the 36 that remain. The third starts at
// 104, past the end, where -4 is left, and gets a length of 0. Its position still moves on by the
// gap, so it lies outside the container rather than over the second child.
TEST_F(linear_test, children_past_the_end_get_what_is_left_and_never_a_negative_length) {
    for (const double s : layout_scales) {
        use_scale(s);
        const double sp = ui_scaled(4);
        row_fixture f(linear_container_control::row, {{60, 5}, {60, 5}, {60, 5}}, 4, {});
        f.lay_out(100, 10);
        EXPECT_EQ(f.children[0]->bounds(), (rect{0, 0, 60, 10})) << s;
        EXPECT_EQ(f.children[1]->bounds(), (rect{60 + sp, 0, 100, 10})) << s;
        EXPECT_EQ(f.children[2]->bounds(), (rect{100 + sp, 0, 100 + sp, 10})) << s;
    }
}

TEST_F(linear_test, column_swaps_the_axes) {
    for (const double s : layout_scales) {
        use_scale(s);
        row_fixture f(linear_container_control::column, {{10, 6}, {4, 8}}, 4, {2, 4, 6, 8});
        f.box->set_fill_children(0b10);
        f.box->set_centred_children(0b01);
        f.lay_out(50, 100);
        const double left = ui_scaled(2), top = ui_scaled(4), right = ui_scaled(6), bottom = ui_scaled(8);
        const double inner_width = 50 - left - right;
        // Across a column the centring works as across a row, rounded down and then moved by the
        // left margin. At scale 1 the inner width is 42, so (42 - 10) / 2 + 2 = 18 and the child
        // runs from 18 to 28.
        const double x0 = std::floor((inner_width - 10) * 0.5) + left;
        EXPECT_EQ(f.children[0]->bounds(), (rect{x0, top, x0 + 10, top + 6})) << s;
        const double y0 = top + 6 + ui_scaled(4);
        // The second child expands, so it takes the height from y0 to the bottom margin, 14 to 92
        // at scale 1, in place of its own 8.
        EXPECT_EQ(f.children[1]->bounds(), (rect{left, y0, left + inner_width, 100 - bottom})) << s;
    }
}

TEST_F(linear_test, measure_is_cached_per_offered_size_until_something_changes) {
    use_scale(1);
    SP<probe_control> parent(new probe_control("parent"));
    row_fixture f(linear_container_control::row, {{10, 5}, {20, 5}});
    parent->add_child(f.box.get());
    // Read after the container was added and filled, so that notifications from the set-up do not
    // count.
    const int told = parent->measure_changes;
    // The first child records an offer each time it is measured, so the length of its list shows
    // whether the container worked out its measure anew or answered from the cache.
    sized_control& child = *f.children[0];

    f.box->measure({100, 50});
    f.box->measure({100, 50});
    EXPECT_EQ(child.offers.size(), 1u);
    f.box->measure({90, 50});
    EXPECT_EQ(child.offers.size(), 2u);

    f.box->set_spacing(4); // unchanged
    f.box->measure({90, 50});
    EXPECT_EQ(child.offers.size(), 2u);
    EXPECT_EQ(parent->measure_changes, told);

    // Applies one change and checks its three effects: the cached measure is dropped, the
    // container needs a new layout, and the parent is told exactly once. The layout pass comes
    // first because it clears the dirty flag; otherwise the flag could be left over from the
    // previous change. The counters are read after that pass, so offers made during it are not
    // counted.
    const auto changes_measure = [&](const char* what, auto change) {
        parent->update_layout();
        const size_t before = child.offers.size();
        const int told_before = parent->measure_changes;
        change();
        f.box->measure({90, 50});
        EXPECT_EQ(child.offers.size(), before + 1) << what;
        EXPECT_TRUE(f.box->layout_dirty()) << what;
        EXPECT_EQ(parent->measure_changes, told_before + 1) << what;
    };
    changes_measure("spacing", [&] { f.box->set_spacing(5); });
    changes_measure("fill children", [&] { f.box->set_fill_children(1); });
    changes_measure("centred children", [&] { f.box->set_centred_children(1); });
    changes_measure("fill cross", [&] { f.box->set_fill_cross(true); });
    changes_measure("content margin", [&] { f.box->set_content_margin({1, 1, 1, 1}); });
    changes_measure("child measure", [&] { child.resize({12, 5}, {12, 5}); });
    // The changes add up: margins of 1, the first child at 12 and a spacing of 5 give 39. The
    // first child expands by now, yet its minimum width still counts in the measure.
    EXPECT_EQ(f.box->measure({90, 50}).minimum.x, 1 + 12 + 5 + 20 + 1);
}

// Measures the child that reports a change at once, as a parent sizing itself to its content may.
struct measuring_parent : control {
    vec2 measured;
    // This runs inside the setter that caused the change. The container must therefore drop its
    // cached measure before it tells the parent, or the old size would be stored here.
    void child_measure_changed(control* child) override { measured = child->measure({90, 50}).minimum; }
};

TEST_F(linear_test, parent_told_of_a_change_measures_the_new_size) {
    use_scale(1);
    SP<measuring_parent> parent(new measuring_parent);
    row_fixture f(linear_container_control::row, {{10, 5}, {20, 5}});
    parent->add_child(f.box.get());
    // The first measure fills the cache for the same offer the parent uses, so a cache dropped too
    // late would show up as the old width. Nothing is measured after the change; the width
    // compared is the one the parent stored during it.
    const auto told = [&](const char* what, auto change, double width) {
        f.box->measure({90, 50});
        change();
        EXPECT_EQ(parent->measured.x, width) << what;
    };
    told(
        "content margin",
        [&] {
            f.box->set_content_margin({1, 1, 1, 1});
        },
        1 + 10 + 4 + 20 + 1);
    // Changes carry over from one step to the next, so the margins of 1 are still in place and the
    // width goes from 36 to 37, then to 39 once the child grows.
    told(
        "spacing", [&] { f.box->set_spacing(5); }, 1 + 10 + 5 + 20 + 1);
    told(
        "child",
        [&] {
            f.children[0]->resize({12, 5}, {12, 5});
        },
        1 + 12 + 5 + 20 + 1);
}

TEST_F(linear_test, layout_order_is_the_insertion_order_not_the_layer_order) {
    use_scale(1);
    SP<linear_container_control> box(new linear_container_control(linear_container_control::row));
    SP<sized_control> a = sized({10, 5}, {10, 5}), b = sized({20, 5}, {20, 5}), c = sized({30, 5}, {30, 5});
    a->focusable = b->focusable = c->focusable = true;
    box->insert_child(a.get(), 0);
    // Inserting at 0 puts b before a, so the row reads b, a, c. No spacing is set and the expected
    // positions are 0, 20 and 30, so the default is no gap.
    box->insert_child(b.get(), 0);
    box->insert_child(c.get(), 99); // past the end: appended
    c->set_layer(-1);               // first in the tree, still last in the row
    box->set_bounds({0, 0, 100, 10});
    box->update_layout();
    EXPECT_EQ(b->bounds().x0, 0);
    EXPECT_EQ(a->bounds().x0, 20);
    EXPECT_EQ(c->bounds().x0, 30);
    control_list focusable;
    box->collect_focusable(focusable);
    ASSERT_EQ(focusable.size(), 3u);
    // Focus moves in row order as well: c comes last although its layer puts it first in the tree.
    EXPECT_EQ(focusable[0].get(), b.get());
    EXPECT_EQ(focusable[2].get(), c.get());

    box->remove_child(b.get());
    EXPECT_EQ(b->parent(), nullptr);
    ASSERT_EQ(box->ordered_children().size(), 2u);
    // A child taken out of the tree behind the container's back leaves the order too.
    box->control::remove_child(a.get());
    // The call above bypasses the container's own remove_child, so ordered_children has to leave
    // out a child that is no longer in the tree. Otherwise a would still be given a place in the
    // row.
    ASSERT_EQ(box->ordered_children().size(), 1u);
    EXPECT_EQ(box->ordered_children()[0].get(), c.get());
}

TEST_F(linear_test, spacing_property_is_ui_scaled) {
    for (const double s : layout_scales) {
        use_scale(s);
        SP<linear_container_control> box(new linear_container_control(linear_container_control::row));
        const control_class_info& record = box->get_class_record();
        EXPECT_EQ(record.name(), "linear_container_control");
        ASSERT_NE(record.parent(), nullptr);
        EXPECT_EQ(record.parent()->name(), "themed_control");
        const property* spacing = find_property(record, "spacing");
        ASSERT_NE(spacing, nullptr);
        // The property takes the unscaled number, here as an integer, while spacing() returns the
        // scaled one: 6, 9 and 12 at the three scales.
        spacing->set_value(*box, value(int64_t(6)));
        EXPECT_EQ(box->spacing(), ui_scaled(6)) << s;
    }
}

} // namespace
