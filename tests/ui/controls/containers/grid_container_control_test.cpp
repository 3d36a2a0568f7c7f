// The grid at UI scales 1, 1.5 and 2: track minima and spacings, weighted sharing of free space,
// alignment inside cells, the fixed grid's maximum and the themed grid's spacing properties.
#include <gtest/gtest.h>

#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/themed_grid_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/support/scaled_layout.h"
#include "ui/controls/support/sized_control.h"

namespace {

using grid_test = scaled_layout;

SP<grid_container_control> make_grid(int rows, int columns) {
    return SP<grid_container_control>(new grid_container_control(rows, columns));
}

// Spacings and margins of 0, so that only the weights decide.
void without_spacing(grid_container_control& g) {
    g.set_inside_spacing(0);
    g.set_outside_spacing(0);
}

// Starts at -1, which none of the expected spacings equals.
double read_number(const property& p, const control& c) {
    double v = -1;
    p.get_value(c).get_double(v);
    return v;
}

// Takes layout units, not device pixels. The bounds come first because the layout shares out the
// size they give.
void lay_out(grid_container_control& g, double width, double height) {
    g.set_bounds({0, 0, width, height});
    g.update_layout();
}

// The margin is scaled twice on its way to device pixels: at 1.5, ui_scaled(4) is 6 layout units,
// or 9 pixels. The 20-wide child then covers 9 to 39, and with weights it fills up to 150 - 9 =
// 141. Its minimum width is 30 + 18 = 48 pixels, and its weighted preference 45 + 18 = 63.
TEST_F(grid_test, single_cell_keeps_its_minimum_without_weights_and_fills_with_them) {
    struct expected {
        device_rect unweighted, weighted;
        vec2 minimum, preferred_weighted;
    };
    // Margins of ui_scaled(4): 4, 9 and 16 device pixels.
    const expected by_scale[] = {
        {{4, 4, 24, 14}, {4, 4, 96, 56}, {28, 18}, {38, 24}},
        {{9, 9, 39, 24}, {9, 9, 141, 81}, {48, 33}, {63, 42}},
        {{16, 16, 56, 36}, {16, 16, 184, 104}, {72, 52}, {92, 64}},
    };
    // The index pairs each scale with its row in the table, so the rows must keep the order 1,
    // 1.5, 2.
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        // Set before the grid and the child are made, so that spacing, measure and layout all
        // belong to the same scale.
        use_scale(s);
        SP<grid_container_control> g = make_grid(1, 1);
        SP<sized_control> child = sized({20, 10}, {30, 16});
        g->add_child(child.get(), 0, 0, 0);
        lay_out(*g, 100, 60);
        EXPECT_EQ(to_device(child->bounds(), s), by_scale[i].unweighted) << "scale " << s;
        measure_result m = g->measure({500, 500});
        EXPECT_EQ(to_device({0, 0, m.minimum.x, m.minimum.y}, s),
                  (device_rect{0, 0, by_scale[i].minimum.x, by_scale[i].minimum.y}))
            << "scale " << s;
        // Without weights the child's preferred width of 30 has no effect: the grid prefers its
        // minimum. The maximum is unbounded all the same.
        EXPECT_EQ(m.preferred.x, m.minimum.x);
        EXPECT_TRUE(std::isinf(m.maximum.x) && std::isinf(m.maximum.y));

        g->row_weights() = {1};
        g->column_weights() = {1};
        // The weights were assigned through the accessors and not by a setter that could mark the
        // layout, so the grid has to be marked by hand before update_layout.
        g->mark_layout_dirty();
        g->update_layout();
        EXPECT_EQ(to_device(child->bounds(), s), by_scale[i].weighted) << "scale " << s;
        // An offer of nothing does not shrink the answer: at scale 1 the preferred width is still
        // 30 + 4 + 4 = 38.
        m = g->measure({0, 0});
        EXPECT_EQ(to_device({0, 0, m.preferred.x, m.preferred.y}, s),
                  (device_rect{0, 0, by_scale[i].preferred_weighted.x, by_scale[i].preferred_weighted.y}))
            << "scale " << s;
    }
}

// At 1.5 the gap is wider than the margin. Both are 6 layout units, or 9 pixels, but a gap is two
// halves of 4.5, each snapped to 5, which makes 10. The total is 9 + 15 + 10 + 30 + 10 + 45 + 9 =
// 128. At 1 and 2 the halves are whole pixels, so gap and margin agree.
TEST_F(grid_test, columns_keep_their_minima_and_spacing_in_a_wider_grid) {
    struct expected {
        // In device pixels, like the rectangles; the measured minimum is multiplied by the scale
        // before it is compared.
        double width;
        device_rect columns[3];
    };
    // Spacing and margins of ui_scaled(4); each spacing is two halves snapped to device pixels.
    const expected by_scale[] = {
        {76, {{4, 4, 14, 14}, {18, 4, 38, 14}, {42, 4, 72, 14}}},
        {128, {{9, 9, 24, 24}, {34, 9, 64, 24}, {74, 9, 119, 24}}},
        {184, {{16, 16, 36, 36}, {52, 16, 92, 36}, {108, 16, 168, 36}}},
    };
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        use_scale(s);
        SP<grid_container_control> g = make_grid(1, 3);
        const double minima[] = {10, 20, 30};
        SP<sized_control> children[3];
        for (int c = 0; c < 3; ++c) {
            children[c] = sized({minima[c], 10}, {minima[c], 10});
            g->add_child(children[c].get(), 0, c, 0);
        }
        EXPECT_EQ(g->measure({0, 0}).minimum.x * s, by_scale[i].width) << "scale " << s;
        // Much wider than the columns need. With no weights the surplus stays unused at the right,
        // and the columns sit at their minima from the left.
        lay_out(*g, 300, 40);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(to_device(children[c]->bounds(), s), by_scale[i].columns[c])
                << "scale " << s << " column " << c;
    }
}

TEST_F(grid_test, each_track_takes_its_children_rounded_up_to_device_pixels) {
    // Two columns of 10.2 and rows of 5.1: 11, 16 and 21 device pixels wide, 6, 8 and 11 high.
    struct expected {
        double width, height;
        device_rect second;
    };
    // Rounding happens per track, before adding up. At 1.5 a column is 15.3 pixels and becomes 16,
    // so two make 32, where rounding the sum of 30.6 would give 31. The second column therefore
    // starts on a whole pixel, right where the first one ends.
    const expected by_scale[] = {
        {22, 6, {11, 0, 22, 6}},
        {32, 8, {16, 0, 32, 8}},
        {42, 11, {21, 0, 42, 11}},
    };
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        use_scale(s);
        SP<grid_container_control> g = make_grid(1, 2);
        without_spacing(*g);
        SP<sized_control> a = sized({10.2, 5.1}, {10.2, 5.1}), b = sized({10.2, 5.1}, {10.2, 5.1});
        g->add_child(a.get(), 0, 0, 0);
        g->add_child(b.get(), 0, 1, 0);
        const measure_result m = g->measure({0, 0});
        EXPECT_EQ(to_device({0, 0, m.minimum.x, m.minimum.y}, s),
                  (device_rect{0, 0, by_scale[i].width, by_scale[i].height}))
            << "scale " << s;
        lay_out(*g, 100, 50);
        EXPECT_EQ(to_device(b->bounds(), s), by_scale[i].second) << "scale " << s;
    }
}

TEST_F(grid_test, weights_share_free_space_in_whole_units) {
    struct case_t {
        float weights[2];
        double width;
        double split; // where the first column ends, in layout units
    };
    // The splits are in layout units and hold at every scale, since the sharing counts layout
    // units and not device pixels. For weights 2 and 1, 100 splits into 66.67 and 33.33, cut to 66
    // and 33, and the unit left over makes the first column 67.
    const case_t cases[] = {
        {{1, 3}, 100, 25}, // 25 and 75
        {{2, 1}, 100, 67}, // 66 and 33, then the last unit goes to the first column
        {{1, 1}, 3, 2},    // one each, then the last unit to the first
        {{0, 1}, 100, 0},  // an unweighted column keeps its minimum
        {{0, 0}, 100, 0},  // nothing takes the free space
    };
    for (const double s : layout_scales) {
        use_scale(s);
        for (const case_t& c : cases) {
            SP<grid_container_control> g = make_grid(1, 2);
            without_spacing(*g);
            g->column_weights() = {c.weights[0], c.weights[1]};
            // A minimum width of 0 leaves the whole grid width as free space to share.
            SP<sized_control> a = sized({0, 10}, {0, 10}), b = sized({0, 10}, {0, 10});
            g->add_child(a.get(), 0, 0, 0);
            g->add_child(b.get(), 0, 1, 0);
            lay_out(*g, c.width, 10);
            const std::string where = "scale " + std::to_string(s) + " weights " +
                                      std::to_string(c.weights[0]) + "/" + std::to_string(c.weights[1]);
            // The rectangles are widened to whole device pixels, so a split inside a pixel covers it
            // from both sides.
            EXPECT_EQ(a->bounds().x0, 0) << where;
            // A split of 25 at scale 1.5 falls on 37.5 pixels: the first child ends at 38 and the
            // second starts at 37, so they overlap by one pixel. Where the split is a whole pixel
            // they just touch.
            EXPECT_EQ(a->bounds().x1, std::ceil(c.split * s) / s) << where;
            EXPECT_EQ(b->bounds().x0, std::floor(c.split * s) / s) << where;
            // With both weights 0 the second column also keeps its minimum of 0, so it ends where
            // it starts.
            const double second_end = c.weights[0] + c.weights[1] > 0 ? c.width : c.split;
            EXPECT_EQ(b->bounds().x1, std::ceil(second_end * s) / s) << where;
        }
    }
}

TEST_F(grid_test, preferred_size_lets_every_weighted_track_reach_its_preference) {
    for (const double s : layout_scales) {
        use_scale(s);
        SP<grid_container_control> g = make_grid(1, 2);
        without_spacing(*g);
        // The second column needs 10 more of three quarters, about 13.3 free. The first column's
        // 80 is larger and decides, which gives 20 + 80 = 100.
        g->column_weights() = {1, 3};
        // The first column needs 20 more of a quarter of the free space: 80 free.
        SP<sized_control> a = sized({10, 10}, {30, 10}), b = sized({10, 10}, {20, 10});
        g->add_child(a.get(), 0, 0, 0);
        g->add_child(b.get(), 0, 1, 0);
        const measure_result m = g->measure({0, 0});
        EXPECT_EQ(m.minimum.x, 20) << s;
        EXPECT_EQ(m.preferred.x, 100) << s;
        // The row has no weight, so its preferred height is its minimum.
        EXPECT_EQ(m.preferred.y, 10) << s;
        lay_out(*g, m.preferred.x, m.preferred.y);
        EXPECT_EQ(a->bounds().x1, 30) << s;
        // Its 10 plus three quarters of the 80 free, well past its own preference of 20; the first
        // column lands exactly on its 30.
        EXPECT_EQ(b->bounds().x1 - b->bounds().x0, 70) << s;
    }
}

TEST_F(grid_test, alignment_bits_place_a_child_that_may_not_grow) {
    struct case_t {
        int32_t alignment;
        rect expected; // at scale 1; other scales only scale it
    };
    using namespace grid_alignment;
    // An axis with no bit set is centred: (100 - 20) / 2 = 40 across and (60 - 20) / 2 = 20 down.
    // With both bits of an axis set, left and top win. A single bit moves its own axis and leaves
    // the other centred.
    const case_t cases[] = {
        {0, {40, 20, 60, 40}},
        {left | top, {0, 0, 20, 20}},
        {right | bottom, {80, 40, 100, 60}},
        {left | right | top | bottom, {0, 0, 20, 20}},
        {right, {80, 20, 100, 40}},
        {bottom, {40, 40, 60, 60}},
    };
    for (const double s : layout_scales) {
        use_scale(s);
        for (const case_t& c : cases) {
            SP<grid_container_control> g = make_grid(1, 1);
            without_spacing(*g);
            // Weights on both axes stretch the single cell over the whole 100 by 60 grid, so there
            // is room left for the alignment to act on.
            g->row_weights() = {1};
            g->column_weights() = {1};
            // The third size is the maximum. The child grows past its preferred 10 up to that 20
            // and stops, which leaves the cell partly empty.
            SP<sized_control> child = sized({10, 10}, {10, 10}, {20, 20});
            g->add_child(child.get(), 0, 0, c.alignment);
            lay_out(*g, 100, 60);
            const rect& e = c.expected;
            EXPECT_EQ(to_device(child->bounds(), s), to_device(e, s))
                << "scale " << s << " alignment " << c.alignment;
        }
    }
}

TEST_F(grid_test, centred_child_is_widened_to_whole_device_pixels_and_overflows_a_small_cell) {
    struct expected {
        device_rect centred, overflowing;
    };
    // A 25-wide child centred in 100: 37.5 .. 62.5 covers half pixels at scales 1 and 1.5.
    const expected by_scale[] = {
        {{37, 0, 63, 10}, {0, 0, 30, 10}},
        {{56, 0, 94, 15}, {0, 0, 45, 15}},
        {{75, 0, 125, 20}, {0, 0, 60, 20}},
    };
    for (size_t i = 0; i < layout_scales.size(); ++i) {
        const double s = layout_scales[i];
        use_scale(s);
        SP<grid_container_control> g = make_grid(1, 1);
        without_spacing(*g);
        // The row needs no weight, because its minimum of 10 already equals the height given
        // below.
        g->column_weights() = {1};
        SP<sized_control> child = sized({10, 10}, {10, 10}, {25, 10});
        g->add_child(child.get(), 0, 0, 0);
        lay_out(*g, 100, 10);
        // At 1.5 the edges 37.5 and 62.5 become 56.25 and 93.75 pixels. The start is rounded down
        // to 56 and the end up to 94, so the child never loses part of a pixel. At 2 they fall on
        // whole pixels.
        EXPECT_EQ(to_device(child->bounds(), s), by_scale[i].centred) << s;

        // A cell narrower than the child's minimum: the child keeps its minimum from the cell's start.
        SP<grid_container_control> narrow = make_grid(1, 1);
        without_spacing(*narrow);
        SP<sized_control> wide = sized({30, 10}, {30, 10});
        narrow->add_child(wide.get(), 0, 0, 0);
        // The grid gets 20 where the child needs 30, and the child keeps all 30, reaching 10
        // beyond the grid's edge.
        lay_out(*narrow, 20, 10);
        EXPECT_EQ(to_device(wide->bounds(), s), by_scale[i].overflowing) << s;
    }
}

TEST_F(grid_test, cells_outside_the_grid_need_nothing_and_empty_cells_find_nothing) {
    use_scale(1);
    SP<grid_container_control> g = make_grid(2, 2);
    without_spacing(*g);
    SP<sized_control> inside = sized({10, 10}, {10, 10}), outside = sized({50, 50}, {50, 50});
    g->add_child(inside.get(), 1, 0, 0);
    // Row 2 and column 5 do not exist in a 2 by 2 grid. The child is still accepted and can be
    // found by that position, but it takes no part in the measure.
    g->add_child(outside.get(), 2, 5, 0);
    EXPECT_EQ(g->find_control(1, 0), inside.get());
    EXPECT_EQ(g->find_control(2, 5), outside.get());
    EXPECT_EQ(g->find_control(0, 0), nullptr);
    EXPECT_EQ(g->find_control(0, 1), nullptr);
    // The 50 by 50 child would show here if it counted. The empty row 0 and column 1 add nothing
    // either, so the inner child's 10 by 10 is all that remains.
    const measure_result m = g->measure({0, 0});
    EXPECT_EQ(m.minimum.x, 10);
    EXPECT_EQ(m.minimum.y, 10);
}

TEST_F(grid_test, fixed_grid_reports_its_preferred_size_as_maximum) {
    use_scale(1);
    SP<fixed_grid_container_control> g(new fixed_grid_container_control(1, 1));
    // Without a weight the column would prefer its minimum, 10 + 4 + 4 = 18, and ignore the
    // child's 40. With it the grid prefers 40 + 8 = 48.
    g->column_weights() = {1};
    SP<sized_control> child = sized({10, 10}, {40, 10});
    g->add_child(child.get(), 0, 0, 0);
    const measure_result m = g->measure({0, 0});
    EXPECT_EQ(m.preferred.x, 48);
    EXPECT_EQ(m.maximum.x, m.preferred.x);
    EXPECT_EQ(m.maximum.y, m.preferred.y);
}

TEST_F(grid_test, measure_changes_relay_out_a_sized_grid_and_reach_the_parent) {
    use_scale(1);
    SP<probe_control> parent(new probe_control("parent"));
    SP<grid_container_control> g = make_grid(1, 1);
    parent->add_child(g.get());
    SP<sized_control> child = sized({10, 10}, {10, 10});
    g->add_child(child.get(), 0, 0, 0);
    parent->update_layout();
    // The checks on the dirty flag below mean something only if the flag starts out clear.
    ASSERT_FALSE(g->layout_dirty());

    child->resize({20, 20}, {20, 20});
    EXPECT_FALSE(g->layout_dirty()) << "a grid without a size waits for its first layout";
    // The parent hears of the change even though the grid has no size and leaves its own layout
    // alone.
    EXPECT_EQ(parent->measure_changes, 1);

    g->set_bounds({0, 0, 50, 50});
    // Clears the dirty flag set up to here, so that the next resize alone accounts for it.
    parent->update_layout();
    child->resize({30, 30}, {30, 30});
    EXPECT_TRUE(g->layout_dirty());
    EXPECT_EQ(parent->measure_changes, 2);

    // Reported to the parent although the scale in use has not changed.
    g->scale_changed();
    EXPECT_EQ(parent->measure_changes, 3);
}

TEST_F(grid_test, plain_spacing_setters_store_without_laying_out) {
    for (const double s : layout_scales) {
        use_scale(s);
        SP<grid_container_control> g = make_grid(1, 1);
        EXPECT_EQ(g->inside_vspacing(), ui_scaled(4));
        // Clears the new grid's dirty flag, so that the final check shows that none of the setters
        // set it again.
        g->update_layout();
        // Setters take an unscaled value and return the scaled one that the getters then give.
        // This one sets both inside directions, while set_outside_hspacing leaves the vertical
        // margin at its default of 4, scaled.
        EXPECT_EQ(g->set_inside_spacing(3), ui_scaled(3));
        EXPECT_EQ(g->inside_hspacing(), ui_scaled(3));
        EXPECT_EQ(g->set_outside_hspacing(5), ui_scaled(5));
        EXPECT_EQ(g->outside_vspacing(), ui_scaled(4));
        EXPECT_FALSE(g->layout_dirty());
    }
}

TEST_F(grid_test, themed_grid_spacing_properties) {
    for (const double s : layout_scales) {
        use_scale(s);
        SP<probe_control> parent(new probe_control("parent"));
        SP<themed_grid_container_control> g(new themed_grid_container_control(1, 1));
        parent->add_child(g.get());
        // Lays everything out first, so that the dirty flag seen after the first property change
        // comes from that change.
        parent->update_layout();
        const control_class_info& record = g->get_class_record();
        EXPECT_EQ(record.name(), "themed_grid_container_control");
        // The record's parent is the plain control's, so the unthemed grid does not appear as a
        // step in between.
        EXPECT_EQ(record.parent(), &control::class_record());
        const property* inside = find_property(record, "inside_spacing");
        ASSERT_NE(inside, nullptr);

        inside->set_value(*g, value(6.0));
        EXPECT_EQ(g->inside_vspacing(), ui_scaled(6)) << s;
        EXPECT_EQ(g->inside_hspacing(), ui_scaled(6)) << s;
        // Written unscaled but read back scaled, so at scales other than 1 the property does not
        // return the number it was given.
        EXPECT_EQ(read_number(*inside, *g), ui_scaled(6)) << s;
        EXPECT_TRUE(g->layout_dirty());
        // Both inside directions changed, but the parent hears of it once.
        EXPECT_EQ(parent->measure_changes, 1);

        // The same value again changes nothing.
        parent->update_layout();
        inside->set_value(*g, value(6.0));
        EXPECT_FALSE(g->layout_dirty());
        EXPECT_EQ(parent->measure_changes, 1);

        find_property(record, "inside_hspacing")->set_value(*g, value(2.0));
        EXPECT_EQ(g->inside_hspacing(), ui_scaled(2));
        EXPECT_EQ(read_number(*inside, *g), 4) << "differing inside spacings read as 4";
        EXPECT_EQ(parent->measure_changes, 2);

        find_property(record, "outside_vspacing")->set_value(*g, value(1.0));
        EXPECT_EQ(g->outside_vspacing(), ui_scaled(1));
        EXPECT_EQ(g->outside_hspacing(), ui_scaled(4));
        // Called directly and not through a property, this setter still reports to the parent.
        EXPECT_EQ(g->set_outside_spacing(2), ui_scaled(2));
        EXPECT_EQ(g->outside_hspacing(), ui_scaled(2));
        // One report for each of the four changes: both inside spacings, the horizontal inside
        // one, the vertical outside one, and both outside ones together. Setting 6 a second time
        // added none.
        EXPECT_EQ(parent->measure_changes, 4);
    }
}

} // namespace
