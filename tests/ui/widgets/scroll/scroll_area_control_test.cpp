// Scroll areas on a headless window against a fake content: which bars show and where everything
// goes, pinned edges while the content changes, clamping, bringing rectangles into view, edge
// shadows and the visible rectangle the area publishes.
#include "ui/widgets/scroll/scroll_area_control.h"

#include <cmath>
#include <limits>
#include <vector>

#include "render/support/recording_render_context.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/support/scaled_layout.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_bar_control.h"
#include "ui/widgets/scroll/scroll_placement.h"
#include "ui/widgets/support/fake_scroll_target.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

namespace attr = theme_attribute;

// Runs a scroll area against a fake target whose size, axes and overscroll answers each test sets
// by hand. A test changes the target or the area, runs a layout, and then compares bar, viewport
// and content bounds with rectangles worked out from the fixture's sizes. Offsets go in through
// the area and are read back from the target's position. Bars, pinned edges and content bounds
// follow at the next layout, so most checks come after one. Placement on an axis, construction and
// fractional scales are tested without the fixture.
value four(double a, double b, double c, double d) {
    return value(value::array{value(a), value(b), value(c), value(d)});
}

value black(int alpha) {
    return value(value::array{value(0), value(0), value(0), value(alpha)});
}

// A null control counts as not attached, so this also works for bars and corners that have not
// been created yet.
bool attached(control* c, control* parent) {
    return c && c->parent() == parent;
}

// Counts the pages of visible rectangles it is told.
struct scroll_subscriber : scroll_data_source::subscriber {
    // Rectangles in the order they arrived; the last one is the current view as this subscriber
    // knows it.
    std::vector<rect> seen;
    void visible_rect_changed(const rect& visible) override { seen.push_back(visible); }
};

// A 200 x 100 area in a 300 x 200 window. Themed bars are 10 wide (vertical) and 8 tall
// (horizontal), so their room shows in every rectangle.
class scroll_area_test : public window_test {
protected:
    static constexpr double bar_width = 10;
    static constexpr double bar_height = 8;

    // Builds theme, root, content and area in that order, then opens the window. The area's bounds
    // are set last and equal the content's size, so by default everything just fits and a test has
    // to enlarge the content to get bars.
    void SetUp() override {
        window_test::SetUp();
        set_animation_clock(&clock);
        theme = new fake_theme;
        // The bars get their thickness from these margins: 5 + 5 makes the vertical one 10 wide,
        // and 4 + 4 below makes the horizontal one 8 tall. Changing them shifts nearly every
        // expected rectangle in the fixture's tests.
        theme->add("scroll_bar_control", 0, attr::horizontal).set("content_margin", four(5, 0, 5, 0));
        theme->add("scroll_bar_control", attr::horizontal).set("content_margin", four(0, 4, 0, 4));
        root = new counting_parent;
        root->set_theme(theme.get());
        content = new fake_scroll_target({200, 100});
        area = new scroll_area_control(content.get(), content.get());
        root->add_child(area.get());
        w = open(root.get(), 300, 200);
        ASSERT_NE(w, nullptr);
        area->set_bounds({0, 0, 200, 100});
    }
    // The clock was installed by pointer, so it is taken out again before the base class tears the
    // window down.
    void TearDown() override {
        area = nullptr;
        set_animation_clock(nullptr);
        window_test::TearDown();
    }

    void layout() { area->update_layout(); }
    rect viewport() const { return area->viewport().bounds(); }
    bool vertical_attached() const { return attached(area->vertical_bar(), area.get()); }
    bool horizontal_attached() const { return attached(area->horizontal_bar(), area.get()); }
    // The offset as the target was told it, not a value kept by the area, so each check also
    // covers the handover.
    vec2 offset() const { return content->position; }

    SP<fake_theme> theme;
    SP<counting_parent> root;
    SP<fake_scroll_target> content;
    SP<scroll_area_control> area;
    window_impl* w = nullptr;
};

// --- Layout ---

TEST_F(scroll_area_test, content_that_fits_exactly_shows_no_bar_until_the_offset_leaves_zero) {
    content->horizontal = false;
    layout();
    EXPECT_FALSE(area->vertical_bar_shown());
    EXPECT_FALSE(vertical_attached());
    EXPECT_EQ(viewport(), (rect{0, 0, 200, 100}));
    EXPECT_EQ(area->attributes() & attr::scrollable, 0u);

    // Pulled down before its start (elastic), the content needs a bar although it fits.
    area->apply_offset({0, -10}, false);
    // Applying the offset only requests a layout; the bar appears in the layout that follows.
    EXPECT_TRUE(area->layout_dirty());
    layout();
    EXPECT_TRUE(area->vertical_bar_shown());
    EXPECT_TRUE(vertical_attached());
    EXPECT_EQ(offset(), (vec2{0, -10}));
    EXPECT_EQ(area->vertical_bar()->bounds(), (rect{190, 0, 200, 100}));
    EXPECT_EQ(viewport(), (rect{0, 0, 190, 100}));
    EXPECT_NE(area->attributes() & attr::scrollable, 0u);

    // Back at 0 the bar goes again, staying on the window.
    area->apply_offset({0, 0}, true);
    layout();
    EXPECT_FALSE(vertical_attached());
    // Taken out of the area's children, the bar still reports the area's window.
    EXPECT_EQ(area->vertical_bar()->window(), area->window());
    EXPECT_EQ(viewport(), (rect{0, 0, 200, 100}));
}

TEST_F(scroll_area_test, forcing_shows_a_bar_for_fitting_content_except_over_it) {
    content->horizontal = false;
    area->force_vertical_bar = true;
    layout();
    EXPECT_TRUE(vertical_attached());
    EXPECT_EQ(viewport(), (rect{0, 0, 190, 100}));

    // Overlay wins over forcing: force_vertical_bar is still set, yet fitting content shows no
    // bar.
    area->set_overlay(true);
    layout();
    EXPECT_FALSE(area->vertical_bar_shown());
    EXPECT_FALSE(vertical_attached());
}

TEST_F(scroll_area_test, no_bars_without_show_bars_or_an_axis) {
    content->size = {400, 400};
    area->show_bars = false;
    layout();
    EXPECT_FALSE(area->vertical_bar_shown());
    EXPECT_FALSE(area->horizontal_bar_shown());
    EXPECT_FALSE(vertical_attached());

    area->show_bars = true;
    content->vertical = false;
    // The switches above are plain fields, so the area has to be told that its layout is out of
    // date.
    area->mark_layout_dirty();
    layout();
    EXPECT_FALSE(area->vertical_bar_shown());
    EXPECT_TRUE(area->horizontal_bar_shown());
    // Only the horizontal bar takes room: 100 − 8 = 92, while the width stays at 200.
    EXPECT_EQ(viewport(), (rect{0, 0, 200, 92}));
}

// Text of a fixed area wrapped to the offered width, at least as wide as its longest word.
struct wrapping_text {
    // Width times height stays at this value, so a narrower offer makes the text taller.
    double text_area;
    double longest_word;
    // Points at the test's own vector, so the offers can be read there after the layout and the
    // call operator can stay const.
    std::vector<vec2>* offers;
    vec2 operator()(vec2 offered) const {
        offers->push_back(offered);
        // An offer narrower than the longest word is exceeded, which is how the text comes to
        // overflow sideways.
        const double width = std::max(longest_word, offered.x);
        return {width, text_area / width};
    }
};

TEST_F(scroll_area_test, the_vertical_bar_narrows_the_content_which_is_measured_again_in_the_same_pass) {
    std::vector<vec2> offers;
    // 120 tall at 200 wide: the vertical bar is needed; at 190 wide the text is taller still.
    content->size_for = wrapping_text{24000, 50, &offers};
    layout();
    ASSERT_GE(offers.size(), 2u);
    EXPECT_EQ(offers[0], (vec2{200, 100}));
    EXPECT_EQ(offers[1], (vec2{190, 100}));
    EXPECT_TRUE(area->vertical_bar_shown());
    EXPECT_FALSE(area->horizontal_bar_shown());
    // 24000 / 190 is about 126.3, and the target's size is rounded up to whole pixels, giving 127.
    EXPECT_EQ(area->target_size(), (vec2{190, std::ceil(24000.0 / 190)}));
    EXPECT_EQ(viewport(), (rect{0, 0, 190, 100}));
    EXPECT_EQ(area->content_size(), (vec2{190, 127}));
}

TEST_F(scroll_area_test, content_overflowing_sideways_once_narrowed_gets_the_horizontal_bar) {
    std::vector<vec2> offers;
    // A word of 195 fits 200 but not the 190 left beside the vertical bar.
    content->size_for = wrapping_text{24000, 195, &offers};
    // At 200 wide the text is 120 tall and needs the vertical bar. The 190 left is less than the
    // word's 195, so the horizontal bar follows and takes 8 from the height, and the last offer is
    // 190 x 92.
    layout();
    EXPECT_TRUE(area->vertical_bar_shown());
    EXPECT_TRUE(area->horizontal_bar_shown());
    EXPECT_EQ(offers.back(), (vec2{190, 92}));
    EXPECT_EQ(viewport(), (rect{0, 0, 190, 92}));
    EXPECT_EQ(area->vertical_bar()->bounds(), (rect{190, 0, 200, 92}));
    EXPECT_EQ(area->horizontal_bar()->bounds(), (rect{0, 92, 190, 100}));
    ASSERT_NE(area->corner(), nullptr);
    EXPECT_TRUE(attached(area->corner(), area.get()));
    // The corner fills the 10 x 8 gap where the two bars would meet, since each bar stops at the
    // other's edge.
    EXPECT_EQ(area->corner()->bounds(), (rect{190, 92, 200, 100}));
    EXPECT_NE(area->attributes() & attr::hscrollable, 0u);
}

TEST_F(scroll_area_test, overlay_bars_start_at_one_take_no_room_and_get_no_corner) {
    content->size = {400, 400};
    area->set_overlay(true);
    layout();
    ASSERT_TRUE(vertical_attached());
    ASSERT_TRUE(horizontal_attached());
    EXPECT_EQ(viewport(), (rect{0, 0, 200, 100}));
    // Each bar still stops where the other begins, at 92 and 190, although the viewport keeps the
    // whole 200 x 100.
    EXPECT_EQ(area->vertical_bar()->bounds(), (rect{190, 1, 200, 92}));
    EXPECT_EQ(area->horizontal_bar()->bounds(), (rect{1, 92, 190, 100}));
    EXPECT_FALSE(attached(area->corner(), area.get()));
    // Frontmost, over the content.
    EXPECT_EQ(static_cast<control*>(area->vertical_bar())->layer(), std::numeric_limits<int32_t>::min());
}

TEST_F(scroll_area_test, bar_extent_moves_the_bars_in_keeping_their_length_and_thickness) {
    content->size = {400, 400};
    area->set_bar_extent({150, 80});
    layout();
    // The vertical bar ends at x 150 and is moved up so its bottom is at 80; the horizontal bar
    // ends at x 150 and at y 80.
    EXPECT_EQ(area->vertical_bar()->bounds(), (rect{140, -12, 150, 80}));
    // Its length is 190 and its thickness 8, so it starts at 150 − 190 = −40 and at 80 − 8 = 72.
    EXPECT_EQ(area->horizontal_bar()->bounds(), (rect{-40, 72, 150, 80}));
    // The content box does not change.
    EXPECT_EQ(viewport(), (rect{0, 0, 190, 92}));

    // A zero extent means none is set, and the bars return to the area's own edges.
    area->set_bar_extent({0, 0});
    layout();
    EXPECT_EQ(area->vertical_bar()->bounds(), (rect{190, 0, 200, 92}));
}

TEST_F(scroll_area_test, docked_parts_surround_the_viewport_and_make_room_for_the_bars) {
    content->size = {400, 400};
    const SP<sized_control> left = sized({0, 0}, {20, 0});
    const SP<sized_control> top = sized({0, 0}, {0, 15});
    const SP<sized_control> right = sized({0, 0}, {12, 0});
    const SP<sized_control> bottom = sized({0, 0}, {0, 6});
    area->set_part(scroll_edge_left, left.get());
    area->set_part(scroll_edge_top, top.get());
    area->set_part(scroll_edge_right, right.get());
    area->set_part(scroll_edge_bottom, bottom.get());
    layout();
    // Without bars: left 0..20 full height, top from 20 across, right below the top, bottom
    // between left and right. The bars then push the right part left, the bottom part up, and
    // shorten the parts along them.
    EXPECT_EQ(left->bounds(), (rect{0, 0, 20, 92}));
    EXPECT_EQ(top->bounds(), (rect{20, 0, 190, 15}));
    EXPECT_EQ(right->bounds(), (rect{178, 15, 190, 92}));
    EXPECT_EQ(bottom->bounds(), (rect{20, 86, 178, 92}));
    // Width 200 − 20 − 12 = 168 and height 100 − 15 − 6 = 79 remain between the parts; the bars
    // take 10 and 8 of that.
    EXPECT_EQ(viewport(), (rect{20, 15, 20 + 168 - 10, 15 + 79 - 8}));
    // The parts were offered what was left after the parts before them (and the bars).
    EXPECT_EQ(right->offers.back(), (vec2{170, 77}));

    // Taking a part out detaches it.
    area->set_part(scroll_edge_bottom, nullptr);
    EXPECT_EQ(bottom->parent(), nullptr);
}

// Tells the area after every visible rectangle that its measure changed again.
class restless_target : public fake_scroll_target {
public:
    // The base class records the rectangles first. The report then reaches the parent in the
    // middle of a layout, so every pass asks for another one. The parent is checked because the
    // target may be detached.
    void set_visible_rect(const rect& v, const rect& d) override {
        fake_scroll_target::set_visible_rect(v, d);
        if (parent())
            parent()->child_measure_changed(this);
    }
};

TEST(scroll_area_control, construction_hands_the_target_its_scroller_and_offset_zero) {
    SP<fake_scroll_target> target(new fake_scroll_target);
    // A nonzero start makes the reset to zero visible.
    target->position = {5, 5};
    // Declared outside the block so that it outlives the area it subscribes to.
    scroll_subscriber subscriber;
    {
        SP<scroll_area_control> a(new scroll_area_control(target.get(), target.get()));
        EXPECT_EQ(target->area, static_cast<scroller*>(a.get()));
        EXPECT_EQ(target->position, (vec2{0, 0}));
        EXPECT_EQ(target->parent(), &a->viewport());
        EXPECT_EQ(a->vertical_bar(), nullptr);
        // Nothing is visible before the first layout.
        a->subscribe(&subscriber);
        EXPECT_TRUE(subscriber.seen.empty());
    }
    // The destroyed area has cleared the target's pointer to it, which would otherwise dangle
    // because the target lives on.
    EXPECT_EQ(target->area, nullptr);
}

// The target never settles, so only the limit on passes ends the layout. Giving up must also leave
// the area clean: the pass state is back at 0 and no layout is pending, or the next update would
// run the whole series again.
TEST_F(window_test, unsettled_content_stops_after_nine_passes) {
    const SP<restless_target> restless(new restless_target);
    const SP<scroll_area_control> a(new scroll_area_control(restless.get(), restless.get()));
    a->set_bounds({0, 0, 200, 100});
    a->update_layout();
    // One measure per pass.
    EXPECT_EQ(restless->measures, 9);
    EXPECT_EQ(a->layout_pass_state(), 0);
    EXPECT_FALSE(a->layout_dirty());
}

// --- Pinning ---

struct pin_case {
    const char* name;
    double start;      // offset before the change
    double new_height; // the content's height after it
    bool keep_bottom;
    double expected;
};

// The viewport is 100 tall, so the end of a content of 300 is 200, and growing to 400 moves it to
// 300. An offset at the old end follows to the new one, while 50 was at neither edge and stays.
TEST_F(scroll_area_test, pinned_edges_follow_the_content_and_other_offsets_stay) {
    const pin_case cases[] = {
        {"bottom stays at the bottom when rows are appended", 200, 400, true, 300},
        {"bottom within a unit of the end counts as bottom", 199, 400, true, 300},
        {"zero stays zero when rows are inserted above", 0, 400, true, 0},
        {"an offset in between stays", 50, 400, true, 50},
        {"without keep_bottom the bottom stays put", 200, 400, false, 200},
        {"a shrinking content pulls an offset at the end back to the end", 200, 250, true, 150},
    };
    for (const pin_case& c : cases) {
        SCOPED_TRACE(c.name);
        content->horizontal = false;
        content->resize({190, 300});
        area->keep_bottom = c.keep_bottom;
        layout();
        area->scroll_to({0, c.start}, false, true);
        // Makes sure that the row really starts at its offset; otherwise the pinning check would
        // prove nothing.
        ASSERT_EQ(offset().y, c.start);
        content->resize({190, c.new_height});
        EXPECT_TRUE(area->layout_dirty());
        layout();
        EXPECT_EQ(offset().y, c.expected);
        // Scrolling moves the content itself: at offset 300 its top lies 300 above the viewport's.
        EXPECT_EQ(content->bounds().y0, -c.expected);
        EXPECT_EQ(area->visible_rect().y0, c.expected);
        // Back to the start, so that the next row's resize to 300 does not pin or pull the offset
        // this row left behind.
        area->scroll_to({0, 0}, false, true);
    }
}

TEST_F(scroll_area_test, a_horizontal_offset_at_the_right_end_stays_there) {
    content->vertical = false;
    content->resize({500, 92});
    layout();
    // 500 − 200 = 300 is the right end. It moves to 700 − 200 = 500, and the offset goes with it.
    area->scroll_to({300, 0}, false, true);
    ASSERT_EQ(offset().x, 300);
    content->resize({700, 92});
    layout();
    EXPECT_EQ(offset().x, 500);

    area->scroll_to({100, 0}, false, true);
    // The offset 100 is short of the right end at 500, so the growth leaves it alone.
    content->resize({800, 92});
    layout();
    EXPECT_EQ(offset().x, 100);
}

// --- Clamping ---

TEST_F(scroll_area_test, clamp_offset_strict_and_elastic) {
    content->horizontal = false;
    content->resize({190, 300});
    layout();
    // Viewport 190 x 100, content 300 tall, default line step 18: the elastic room is 100 − 18.
    const double room = 100 - 18;
    struct clamp_case {
        double current;
        double requested;
        clamp_mode mode;
        bool keeps;
        double expected;
    };
    const clamp_case cases[] = {
        {0, 500, clamp_mode::strict, true, 200},
        {0, -5, clamp_mode::strict, true, 0},
        {0, 500, clamp_mode::elastic, true, 200 + room},
        {0, -500, clamp_mode::elastic, true, -room},
        // Already past the end (a bounce in progress): kept, but not beyond the elastic limit.
        {250, 260, clamp_mode::strict, true, 250},
        {250, 240, clamp_mode::strict, true, 240},
        {250, 260, clamp_mode::strict, false, 200},
        // Already before the start: kept whatever keeps_overscroll says.
        {-30, -40, clamp_mode::strict, false, -30},
        {-30, -10, clamp_mode::strict, false, -10},
    };
    for (const clamp_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.requested);
        // The starting offset may lie past the end, so it is applied with keeps on; the row's own
        // value then governs only the clamp being tested.
        content->keeps = true;
        area->apply_offset({0, c.current}, false);
        ASSERT_EQ(offset().y, c.current);
        content->keeps = c.keeps;
        EXPECT_EQ(area->clamp_offset({0, c.requested}, c.mode).y, c.expected);
    }
    // An offset beyond the elastic range is held at its edge.
    content->keeps = true;
    area->apply_offset({0, 200 + room}, false);
    // The strict clamp lets an overscrolled offset stay where it is, so 1000 comes back to the
    // current 282 and not to the end at 200.
    EXPECT_EQ(area->clamp_offset({0, 1000}, clamp_mode::strict).y, 200 + room);
}

TEST_F(scroll_area_test, overscroll_factors_and_margin_shape_the_elastic_room) {
    content->horizontal = false;
    content->resize({190, 300});
    content->before = {1, 0.5};
    content->after = {1, 0};
    content->margin = {-1, 0};
    layout();
    // Half of the 100 tall viewport, less a margin of 0 that replaces the line step of 18: 50
    // units before the start.
    EXPECT_EQ(area->clamp_offset({0, -500}, clamp_mode::elastic).y, -50);
    // The factor 0 leaves no room after the end, so even the elastic clamp stops at 200.
    EXPECT_EQ(area->clamp_offset({0, 500}, clamp_mode::elastic).y, 200);
}

TEST_F(scroll_area_test, an_axis_that_does_not_scroll_stays_at_zero_and_nan_is_ignored) {
    content->horizontal = false;
    content->resize({400, 300});
    layout();
    area->apply_offset({50, 40}, true);
    EXPECT_EQ(offset(), (vec2{0, 40}));
    // NaN on one axis discards the whole offset: the valid 80 beside it is not applied either.
    area->apply_offset({std::nan(""), 80}, true);
    area->apply_offset({0, std::nan("")}, true);
    EXPECT_EQ(offset(), (vec2{0, 40}));
    EXPECT_EQ(content->bounds().y0, -40);
}

TEST_F(scroll_area_test, offsets_snap_to_device_pixels) {
    content->horizontal = false;
    content->resize({190, 300});
    layout();
    area->apply_offset({0, 10.4}, true);
    EXPECT_EQ(offset().y, 10);
    area->apply_offset({0, 10.6}, true);
    EXPECT_EQ(offset().y, 11);
}

// --- Into view ---

TEST_F(scroll_area_test, scroll_rect_into_view_moves_by_mode_and_respects_the_margin) {
    content->horizontal = false;
    content->resize({190, 1000});
    layout();
    area->scroll_rect_into_view({0, 500, 10, 520}, 0, false, true);
    // Mode 0 moves just far enough: the rectangle's bottom at 520 less the view's 100.
    EXPECT_EQ(offset().y, 420);
    EXPECT_EQ(area->visible_rect(), (rect{0, 420, 190, 520}));
    area->scroll_rect_into_view({0, 100, 10, 120}, 3, false, true);
    // Mode 3 centres: the middle of 100 to 120 is 110, less half the view, 50.
    EXPECT_EQ(offset().y, 60);
    // Already visible: no move.
    area->scroll_point_into_view({5, 90}, 1, false, true);
    EXPECT_EQ(offset().y, 60);

    // Content coordinates are moved by the margin first.
    set_property(*area, "content_margin", four(0, 10, 0, 0));
    layout();
    area->scroll_rect_into_view({0, 500, 10, 520}, 0, false, true);
    // The top margin of 10 shifts the rectangle to 510 to 530, so the view has to end at 530.
    EXPECT_EQ(offset().y, 430);
}

// For a target below, the base is its end less the view's 100, and the mode adds a share of the
// spare room. For 250 to 270 the base is 170 and the spare room 80: mode 1 adds 16, mode 3 adds
// 40. For a target above, the same share is taken off its start, as in 50 − 16 = 34. Results are
// whole numbers: 318 + 16.4 gives 334.
TEST(place_on_axis, modes_and_edges) {
    struct axis_case {
        const char* name;
        double c, d;
        int32_t mode;
        bool clamp;
        double expected;
    };
    // The view is [100, 200) in a content of 1000 with a line step of 18.
    const axis_case cases[] = {
        {"visible: no move", 120, 150, 3, true, 100},
        {"below, mode 0: just inside", 250, 270, 0, true, 170},
        {"below, mode 1: 20 % of the spare room", 250, 270, 1, true, 186},
        {"below, mode 3: centred", 250, 270, 3, true, 210},
        {"below by a line, mode 2: like 0", 200, 218, 2, true, 118},
        {"far below, mode 2: like 1", 400, 418, 2, true, 334},
        {"above, mode 0", 50, 70, 0, true, 50},
        {"above, mode 1", 50, 70, 1, true, 34},
        {"above, mode 3", 50, 70, 3, true, 10},
        {"above near the start: not below 0", 10, 30, 3, true, 0},
        {"taller than the view, below: its start", 250, 400, 3, true, 250},
        {"taller than the view, above: its start", 50, 300, 3, true, 50},
        {"centred near the end: clamped", 950, 990, 3, true, 900},
        {"centred near the end: unclamped", 950, 990, 3, false, 920},
    };
    // The clamp range ends at 1000 − 100 = 900. The last row shows that without clamping the
    // centred 890 + 30 = 920 passes through.
    for (const axis_case& c : cases)
        EXPECT_EQ(place_on_axis(100, 200, c.c, c.d, 18, 1000, c.mode, c.clamp), c.expected) << c.name;
}

// --- Shadows, properties, subscribers ---

TEST_F(scroll_area_test, edge_shadows_fade_in_with_the_distance_left_to_scroll) {
    content->horizontal = false;
    content->resize({190, 300});
    set_property(*area, "top_shadow", black(128));
    set_property(*area, "top_shadow_size", value(6));
    set_property(*area, "bottom_shadow", black(255));
    set_property(*area, "bottom_shadow_size", value(4));
    // The left shadow has a colour and a size, yet only two gradients are expected, because the
    // view cannot scroll left.
    set_property(*area, "left_shadow", black(255));
    set_property(*area, "left_shadow_size", value(4));
    layout();
    area->apply_offset({0, 4}, true);

    test_support::recording_render_context context;
    area->draw_over(context, area->local_rect());
    const auto gradients = context.calls_of("draw_linear_gradient");
    ASSERT_EQ(gradients.size(), 2u) << context.log();
    // The top: 4 of 16 units scrolled give a quarter of the alpha, fading inwards; the bottom has
    // far to go and is at full alpha. Nothing lies left of the view.
    EXPECT_EQ(gradients[0].arguments, "(0,0,190,6) (0,0)-(0,6) 20000000-00000000");
    EXPECT_EQ(gradients[1].arguments, "(0,96,190,100) (0,100)-(0,96) ff000000-00000000");
    // Every saved state has been restored, so drawing the shadows leaves nothing behind in the
    // context.
    EXPECT_EQ(context.save_depth(), 0u);

    context.clear();
    area->shadows_enabled = false;
    area->draw_over(context, area->local_rect());
    EXPECT_TRUE(context.calls().empty());
}

TEST_F(scroll_area_test, shadow_sizes_are_clamped_and_margins_converted) {
    set_property(*area, "left_shadow_size", value(40));
    // Sizes are held between 0 and 16 when read.
    EXPECT_EQ(area->shadow_size(scroll_edge_left), 16);
    set_property(*area, "left_shadow_size", value(-3));
    EXPECT_EQ(area->shadow_size(scroll_edge_left), 0);
    // Building the fixture may already have reported changes, so counting starts here.
    root->measure_changes = 0;
    set_property(*area, "content_margin", four(1, 2, 3, 4));
    EXPECT_EQ(area->content_margin(), (rect{1, 2, 3, 4}));
    EXPECT_EQ(root->measure_changes, 1);
    set_property(*area, "content_margin", four(1, 2, 3, 4));
    // Setting an equal margin is not a change, so the parent hears nothing and is spared another
    // measure.
    EXPECT_EQ(root->measure_changes, 1);
}

TEST_F(scroll_area_test, subscribers_follow_the_visible_rect) {
    content->horizontal = false;
    content->resize({190, 300});
    scroll_subscriber early;
    area->subscribe(&early);
    layout();
    ASSERT_FALSE(early.seen.empty());
    EXPECT_EQ(early.seen.back(), (rect{0, 0, 190, 100}));

    scroll_subscriber late;
    area->subscribe(&late);
    // Subscribing after a layout delivers the current rectangle at once, so a late subscriber need
    // not wait for the next scroll.
    ASSERT_EQ(late.seen.size(), 1u);
    area->scroll_to({0, 30}, false, true);
    EXPECT_EQ(late.seen.back(), (rect{0, 30, 190, 130}));
    EXPECT_EQ(content->visible, (rect{0, 30, 190, 130}));
    EXPECT_EQ(content->destination, (rect{0, 30, 190, 130}));

    area->unsubscribe(&late);
    area->scroll_to({0, 60}, false, true);
    EXPECT_EQ(late.seen.back().y0, 30);
    EXPECT_EQ(early.seen.back().y0, 60);
    // The subscriber is local to this test while the area belongs to the fixture, so it must be
    // removed before it goes out of scope.
    area->unsubscribe(&early);
}

TEST_F(scroll_area_test, the_bars_take_the_targets_style) {
    // Overflows both ways, so that both bars exist and can be checked.
    content->size = {400, 400};
    content->light = false;
    content->background = rgba8{0xFF202020};
    layout();
    for (scroll_bar_control* bar : {area->vertical_bar(), area->horizontal_bar()}) {
        ASSERT_NE(bar, nullptr);
        EXPECT_NE(bar->attributes() & attr::dark, 0u);
        EXPECT_NE(bar->puck().attributes() & attr::dark, 0u);
        EXPECT_EQ(bar->tint_color(), rgba8{0xFF202020});
    }
    content->light = true;
    // Setting the target's field tells nobody; the bars take the new style when the area is asked
    // to refresh it.
    area->refresh_bar_style();
    EXPECT_EQ(area->vertical_bar()->attributes() & attr::dark, 0u);
}

TEST_F(scroll_area_test, measure_adds_bars_and_parts_within_the_limits) {
    content->horizontal = false;
    content->size = {150, 300};
    const SP<sized_control> top = sized({0, 0}, {0, 20});
    area->set_part(scroll_edge_top, top.get());
    measure_result m = area->measure({200, 100});
    // The content overflows the 80 left under the part: the vertical bar is added.
    EXPECT_TRUE(area->vertical_bar_shown());
    // Content plus what surrounds it: 150 + 10 for the bar across, 300 + 20 for the part down.
    EXPECT_EQ(m.preferred, (vec2{160, 320}));

    area->min_size = {0, 50};
    area->max_size = {1000, 120};
    m = area->measure({200, 0});
    // The height of 320 is cut to the maximum of 120; the width lies within its limits and stays.
    EXPECT_EQ(m.preferred, (vec2{160, 120}));
    EXPECT_EQ(m.minimum.y, 50);
}

} // namespace

namespace {

class scroll_area_scaled_test : public scaled_layout {};

// Sizes round up so that the last partial pixel is not cut off, while offsets go to the nearest
// pixel. At a scale of 2 a height of 300.1 is 600.2 device pixels and becomes 601, and an offset
// of 10.3 is 20.6 and becomes 21.
TEST_F(scroll_area_scaled_test, sizes_round_up_and_offsets_snap_to_device_pixels) {
    for (double scale : layout_scales) {
        SCOPED_TRACE(scale);
        use_scale(scale);
        const SP<fake_scroll_target> target(new fake_scroll_target({100.2, 300.1}));
        target->horizontal = false;
        const SP<scroll_area_control> a(new scroll_area_control(target.get(), target.get()));
        a->set_bounds({0, 0, 100.3, 50.2});
        a->update_layout();
        EXPECT_EQ(to_device({0, 0, a->target_size().x, a->target_size().y}, scale),
                  (device_rect{0, 0, std::ceil(100.2 * scale), std::ceil(300.1 * scale)}));
        // No theme gives the bars a margin here, so the viewport keeps the full width although the
        // content is far taller than the area.
        EXPECT_EQ(to_device(a->viewport().bounds(), scale),
                  (device_rect{0, 0, std::ceil(100.3 * scale), std::ceil(50.2 * scale)}));
        a->apply_offset({0, 10.3}, true);
        EXPECT_EQ(target->position.y * scale, std::round(10.3 * scale));
        EXPECT_EQ(to_device(target->bounds(), scale).y0, -std::round(10.3 * scale));
    }
}

} // namespace

namespace {

TEST_F(scroll_area_test, bars_that_are_no_longer_needed_give_their_room_back) {
    std::vector<vec2> offers;
    content->size_for = wrapping_text{24000, 195, &offers};
    layout();
    ASSERT_TRUE(area->horizontal_bar_shown());
    // The text shrinks: at the full width it fits both ways, so neither bar stays.
    content->size_for = wrapping_text{9000, 195, &offers};
    // Replacing size_for tells the area nothing; resize reports the change. The size passed does
    // not matter while size_for decides it.
    content->resize({});
    layout();
    EXPECT_FALSE(area->vertical_bar_shown());
    EXPECT_FALSE(area->horizontal_bar_shown());
    // The full box has to be offered again. At 200 wide the text is 9000 / 200 = 45 tall and fits,
    // but judged at the old 190 its word of 195 would overflow and keep the horizontal bar.
    EXPECT_EQ(offers.back(), (vec2{200, 100}));
    EXPECT_EQ(viewport(), (rect{0, 0, 200, 100}));
}

} // namespace
