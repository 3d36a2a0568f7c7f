// The sizing, overlay, scrollable and text-wrapping containers, the scroll-area lookups and the
// reveal of a control's top edge, on the control tree; the bordered box on a headless window's
// pixels.
#include "ui/builders/containers/overlay_container_control.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/containers/text_wrapping_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/builders/panes/pane_test_support.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/support/fake_scroll_target.h"
#include "ui/window/support/window_test_support.h"

namespace {

// Hands out an existing control, so a test can put its own leaf inside a container builder.
class given_builder final : public control_builder {
public:
    explicit given_builder(SP<control> c) : made(std::move(c)) {}
    SP<control> made;
    // Left empty because the control belongs to the test, which sets it up itself and may hold its
    // own pointer to it.
    void update(control&) override {}

protected:
    SP<control> make() override { return made; }
    // Accepts by identity and not by kind: any other control already in the container is refused,
    // even a plain one, and so gets replaced by made.
    bool accepts(control* existing) override { return existing == made.get(); }
};

// A scroll data source that is a control: records its subscribers and what it was scrolled to.
class fake_scroll_source : public control, public scroll_data_source {
public:
    // Bare pointers in the order of subscription. Tests read the size of this list to see whether
    // a container subscribed once and left again.
    std::vector<subscriber*> subscribers;
    vec2 offset;
    std::vector<vec2> scrolled_to;

    void subscribe(subscriber* s) override { subscribers.push_back(s); }
    void unsubscribe(subscriber* s) override {
        subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), s), subscribers.end());
    }
    // Only records the request. The offset stays as the test set it, so a scroll does not feed
    // back into later calls.
    void scroll_to(vec2 o, bool, bool) override { scrolled_to.push_back(o); }
    vec2 scroll_offset(bool) override { return offset; }
    vec2 content_size() override { return {}; }
    vec2 viewport_size() override { return {}; }
    vec2 line_step() override { return {}; }
    void bar_hover_changed(scroll_bar_control*, bool) override {}
    void tell(const rect& visible) {
        // Walks a copy of the list, so a subscriber may unsubscribe while it is being told without
        // breaking the loop.
        for (subscriber* s : std::vector<subscriber*>(subscribers))
            s->visible_rect_changed(visible);
    }

protected:
    ~fake_scroll_source() override = default;
};

// Adds c under parent first and then sets its bounds, given as left, top, right and bottom in the
// parent's coordinates. The returned SP lets the test keep its own hold on the control, also after
// it leaves the tree.
template <class C>
SP<C> placed(control& parent, rect bounds, SP<C> c) {
    parent.add_child(c.get());
    c->set_bounds(bounds);
    return c;
}

SP<control> plain(control& parent, rect bounds) {
    return placed(parent, bounds, SP<control>(new control));
}

TEST(max_size_container, limits_the_child_to_a_fraction_of_the_parent_in_device_pixels) {
    SP<sized_control> leaf = sized({10, 10}, {900, 300});
    max_size_container_builder builder(std::make_unique<given_builder>(leaf), {0.5, 1});
    const SP<control> made = builder.create();
    auto& box = static_cast<max_size_container_control&>(*made);
    EXPECT_EQ(box.focused_child(), leaf.get());
    EXPECT_EQ(box.measure({2000, 2000}).preferred, (vec2{900, 300})) << "without a parent nothing limits";

    struct {
        double parent_width;
        double scale;
        double limit;
    } cases[] = {
        {1000, 1.5, 500},       // 750 device pixels
        {1001, 1.5, 751 / 1.5}, // 750.75 rounds up to 751
        {1001, 1.0, 501},       // 500.5 rounds away from zero
    };
    const SP<control> parent(new control);
    parent->add_child(made.get());
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case is measured under its own scale.
        system_scale_guard device(c.scale);
        parent->set_bounds({0, 0, c.parent_width, 400});
        // Forgets the offers of earlier measures, so that the count of one below proves this
        // measure asked the leaf exactly once.
        leaf->offers.clear();
        const measure_result m = box.measure({5000, 5000});
        EXPECT_DOUBLE_EQ(m.preferred.x, c.limit) << c.parent_width << " at " << c.scale;
        EXPECT_EQ(m.preferred.y, 300) << "the child's own height fits under the limit";
        ASSERT_EQ(leaf->offers.size(), 1u);
        EXPECT_DOUBLE_EQ(leaf->offers[0].x, c.limit) << "the child is offered at most the limit";
        // The {10, 10} given to the leaf does not come through: the box reports no minimum of its
        // own.
        EXPECT_EQ(m.minimum, (vec2{0, 0}));
    }

    // A different fraction re-measures; the same one is left alone, and a kind mismatch replaces.
    build_counts counts;
    // Both the fraction and the kind of child differ from what the box holds, so one update has to
    // store {0.25, 1} and swap the leaf for an alpha control.
    max_size_container_builder other(std::make_unique<alpha_builder>(counts, "a"), {0.25, 1});
    ASSERT_TRUE(other.can_update(made.get()));
    other.update(box);
    EXPECT_EQ(box.max_fraction(), (vec2{0.25, 1}));
    EXPECT_NE(dynamic_cast<alpha_control*>(box.first_child()), nullptr);
    // No sibling means the old leaf left the tree and was not just pushed behind the new child.
    EXPECT_EQ(box.first_child()->next_sibling(), nullptr);
}

// At scale 2 a minimum of 40 by 20 is kept as 80 by 40. Each axis is then raised separately: the
// preferred width of 30 becomes 80, while the preferred height of 100 is already larger and stays.
TEST(min_size_themed_container, raises_minimum_and_preferred_to_the_scaled_minimum) {
    const ui_scale_guard scale(2);
    build_counts counts;
    min_size_themed_container_builder builder(std::make_unique<given_builder>(sized({5, 5}, {30, 100})));
    const SP<control> made = builder.create();
    auto& box = static_cast<min_size_themed_container_control&>(*made);
    EXPECT_EQ(box.get_class_record().name(), "min_size_themed_container_control");
    const property* p = find_property(box.get_class_record(), "min_size");
    ASSERT_NE(p, nullptr);
    box.set_min_size({40, 20});
    EXPECT_EQ(box.min_size(), (vec2{80, 40})) << "stored in layout units of the UI scale";
    const measure_result m = box.measure({500, 500});
    EXPECT_EQ(m.minimum, (vec2{80, 40}));
    EXPECT_EQ(m.preferred, (vec2{80, 100}));
    // With no existing control there is nothing to update, so the answer must be false and not a
    // crash on null.
    EXPECT_FALSE(themed_container_builder(std::make_unique<alpha_builder>(counts)).can_update(nullptr));
    // A plain themed container is not enough for the min-size builder. The temporary SP lives
    // until the end of the statement, which keeps the bare pointer valid during the call.
    EXPECT_FALSE(builder.can_update(SP<control>(new themed_container_control).get()));
}

// An overlay of 200 by 100 whose content covers 50 to 150 across and 20 to 80 down. Thus {10, 10}
// is outside the content and {60, 30} is inside; dismissed counts the calls of on_dismiss.
class overlay_test : public ::testing::Test {
protected:
    void SetUp() override {
        overlay->set_bounds({0, 0, 200, 100});
        content = plain(*overlay, {50, 20, 150, 80});
        overlay->on_dismiss = [this] { ++dismissed; };
    }
    // Builds a mouse button event at p: a click count of 1 stands for the press and 0 for the
    // release.
    static px_event_t button(vec2 p, int32_t clicks) {
        px_event_t e(px_event_mouse_button, nullptr);
        e.button = press_at(p, clicks);
        return e;
    }
    SP<overlay_container_control> overlay{new overlay_container_control};
    SP<control> content;
    int dismissed = 0;
};

TEST_F(overlay_test, a_click_outside_dismisses_once_on_the_release_and_swallows_the_pointer) {
    EXPECT_TRUE(overlay->handle_event(button({10, 10}, 1)));
    EXPECT_EQ(dismissed, 0) << "the press alone does not dismiss";
    // The release is two units away from the press but still outside the content, which is enough
    // to dismiss.
    EXPECT_TRUE(overlay->handle_event(button({12, 10}, 0)));
    EXPECT_EQ(dismissed, 1);

    EXPECT_FALSE(overlay->handle_event(button({60, 30}, 1))) << "the content's press goes on";
    EXPECT_FALSE(overlay->handle_event(button({60, 30}, 0)));
    EXPECT_EQ(dismissed, 1);
    // Moves are used up even over the content, unlike the presses there, which return false.
    EXPECT_TRUE(overlay->handle_event(move_to({60, 30})));
    px_event_t wheel(px_event_scroll, nullptr);
    wheel.scroll.position = {10, 10};
    EXPECT_TRUE(overlay->handle_event(wheel));

    px_event_t touch(px_event_touch, nullptr);
    touch.touch.count = 1;
    touch.touch.contacts[0].position = {10, 10};
    EXPECT_TRUE(overlay->handle_event(touch));
    EXPECT_EQ(dismissed, 1) << "a touch still down outside does not dismiss";
    // The same contact at the same point now reports that it was lifted, which plays the part of
    // the mouse release.
    touch.touch.contacts[0].flags = px_contact_lifted;
    EXPECT_TRUE(overlay->handle_event(touch));
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(overlay->get_class_record().name(), "overlay_container_control");
}

// A container with a column of rows: a plain leaf row, a nested scroll target and a row holding
// two overlapping leaves.
struct scrollable_scene {
    SP<scrollable_container_control> container;
    SP<control> column;
    SP<control> leaf_row;
    SP<fake_scroll_target> nested;
    SP<control> pair_row;
    SP<control> back;
    SP<control> front;

    // Builds three rows of 100 units each in a column as large as the container. Tests can
    // therefore work out positions by hand: the leaf row starts at 0, the nested target at 100 and
    // the pair row at 200.
    scrollable_scene() {
        scrollable_container_builder builder(std::make_unique<given_builder>(SP<control>(new control)));
        // Takes a second hold on the container while the SP returned by create still exists;
        // without it the container would go at the end of this statement.
        container = SP<scrollable_container_control>(
            static_cast<scrollable_container_control*>(builder.create().get()));
        column = SP<control>(container->first_child());
        container->set_bounds({0, 0, 100, 300});
        column->set_bounds({0, 0, 100, 300});
        leaf_row = plain(*column, {0, 0, 100, 100});
        // Inset by 10 on the left and right, so the target is 80 wide and its own coordinates
        // differ from the column's on both axes.
        nested = placed(*column, {10, 100, 90, 200}, SP<fake_scroll_target>(new fake_scroll_target));
        pair_row = plain(*column, {0, 200, 100, 300});
        back = plain(*pair_row, {0, 0, 100, 100});
        // Covers the lower half of back and is added after it, so a point in that half lies in
        // both leaves.
        front = plain(*pair_row, {0, 50, 100, 100});
    }
};

TEST(scrollable_container, finds_the_anchor_under_the_point_and_follows_it) {
    scrollable_scene s;
    EXPECT_EQ(s.container->focused_child(), s.column.get());

    // The nested target starts at (10, 100), so the point (20, 130) is (10, 30) in its own
    // coordinates.
    s.container->set_scroll_position({20, 130});
    EXPECT_EQ(s.container->anchor(), s.nested.get()) << "a scroll target ends the search";
    EXPECT_EQ(s.nested->position, (vec2{10, 30})) << "and saves its own anchor at the offset";
    // Moves the nested target's own position by 10. The container has to ask it again and add the
    // target's corner: 100 + 40 = 140.
    s.nested->position = {10, 40};
    EXPECT_EQ(s.container->scroll_position(), (vec2{20, 140})) << "its own anchor answers";

    // The front leaf starts at 200 + 50 = 250 down the column, which leaves an offset of 10 within
    // it.
    s.container->set_scroll_position({5, 260});
    EXPECT_EQ(s.container->anchor(), s.front.get()) << "the later of two overlapping leaves wins";
    EXPECT_EQ(s.container->anchor_offset(), (vec2{5, 10}));
    // Moving the row shifts its leaf as well, so the position follows to 230 + 50 + 10 = 290
    // although nobody scrolled.
    s.pair_row->set_bounds({0, 230, 100, 330});
    EXPECT_EQ(s.container->scroll_position(), (vec2{5, 290})) << "the anchor moved down by 30";

    s.pair_row->remove_child(s.front.get());
    EXPECT_EQ(s.container->scroll_position(), (vec2{5, 260})) << "a removed anchor gives the saved point";

    // The column ends at 300, so no control lies under 400; the point itself is kept and handed
    // back.
    s.container->set_scroll_position({5, 400});
    EXPECT_EQ(s.container->anchor(), nullptr);
    EXPECT_EQ(s.container->scroll_position(), (vec2{5, 400}));
}

TEST(scrollable_container, hands_the_visible_rectangle_to_nested_targets_and_answers_its_queries) {
    scrollable_scene s;
    const SP<control> outer(new control);
    outer->add_child(s.container.get());
    // Less the target's corner (10, 100), the visible rectangle is (-10, 50, 90, 150), and
    // clipping to 80 by 100 gives (0, 50, 80, 100). The destination takes the same path and starts
    // at 60.
    s.container->set_visible_rect({0, 150, 100, 250}, {0, 160, 100, 260});
    EXPECT_EQ(s.nested->visible, (rect{0, 50, 80, 100})) << "clipped to the target, in its coordinates";
    EXPECT_EQ(s.nested->destination, (rect{0, 60, 80, 100}));
    EXPECT_EQ(s.container->last_visible_rect(), (rect{0, 150, 100, 250}));

    // Out of reach above: the maximum corner stays at 0 and the minimum does not pass it.
    s.container->set_visible_rect({0, 0, 100, 50}, {0, 0, 100, 50});
    // Here the translated rectangle is (-10, -100, 90, -50), wholly above the target. Both
    // vertical edges end at 0, which gives an empty height and not a negative one.
    EXPECT_EQ(s.nested->visible, (rect{0, 0, 80, 0}));

    EXPECT_EQ(s.container->overscroll_before(), (vec2{1, 1}));
    s.container->overscroll = false;
    EXPECT_EQ(s.container->overscroll_after(), (vec2{0, 0}));
    EXPECT_EQ(s.container->line_step(), (vec2{-1, -1}));

    // The builder brings a new control that is not the column, so the update replaces the child as
    // well as turning both scroll directions off.
    scrollable_container_builder flags(std::make_unique<given_builder>(SP<control>(new control)));
    flags.horizontal = false;
    flags.vertical = false;
    ASSERT_TRUE(flags.can_update(s.container.get()));
    flags.update(*s.container);
    EXPECT_FALSE(s.container->scrolls_horizontally());
    EXPECT_FALSE(s.container->scrolls_vertically());
    EXPECT_NE(s.container->focused_child(), s.container->first_child()) << "a replaced child is not focused";

    scrollable_container_builder measured(std::make_unique<given_builder>(sized({0, 0}, {50, 42})));
    measured.provider = std::make_unique<given_builder>(SP<control>(new control));
    const SP<control> made = measured.create();
    auto& c = static_cast<scrollable_container_control&>(*made);
    EXPECT_NE(c.provided, nullptr);
    EXPECT_EQ(c.anchor(), nullptr) << "what the provider made is not the anchor";
    // The 42 equals the height given to the measured content; its width of 50 does not show up,
    // and the horizontal margin is -1.
    EXPECT_EQ(c.overscroll_margin(), (vec2{-1, 42}));
}

TEST(text_wrapping_container, follows_the_scroll_area_above_it_and_resubscribes_after_a_move) {
    const SP<fake_scroll_source> first(new fake_scroll_source);
    const SP<fake_scroll_source> second(new fake_scroll_source);
    // Stands between the scroll source and the wrapping container, so the source has to be found
    // through more than the direct parent.
    const SP<control> holder = plain(*first, {0, 0, 400, 1000});
    const SP<fake_scroll_target> text(new fake_scroll_target);
    text_wrapping_container_builder builder(std::make_unique<given_builder>(text));
    const SP<control> made = builder.create();
    auto& wrap = static_cast<text_wrapping_container_control&>(*made);
    holder->add_child(made.get());
    made->set_bounds({20, 300, 220, 700});
    EXPECT_EQ(wrap.source(), first.get());
    ASSERT_EQ(first->subscribers.size(), 1u);

    first->tell({0, 250, 400, 550});
    // The container's corner (20, 300) is subtracted, which gives -20 and -50. The right edge is
    // the left one plus the container's width of 200, so it is 180 and not 380.
    EXPECT_EQ(text->visible, (rect{-20, -50, 180, 250})) << "own coordinates, the container's width";
    const int calls = text->visible_rect_calls;
    first->tell({0, 250, 400, 550});
    EXPECT_EQ(text->visible_rect_calls, calls) << "the same rectangle again is dropped";

    holder->remove_child(made.get());
    // Leaving the tree has to unsubscribe at once, because the source keeps bare pointers to its
    // subscribers.
    EXPECT_TRUE(first->subscribers.empty());
    second->add_child(made.get());
    made->set_bounds({0, 0, 100, 100});
    EXPECT_TRUE(first->subscribers.empty()) << "the old area is not heard any more";
    ASSERT_EQ(second->subscribers.size(), 1u);
    second->tell({0, 250, 400, 550});
    EXPECT_EQ(text->visible, (rect{0, 250, 100, 550})) << "a rectangle seen before counts anew";

    // The content measure passes through; the content's own notices during it are ignored.
    text->size = {77, 33};
    // The size set on the fake text comes back unchanged, though 100 by 100 was offered.
    EXPECT_EQ(wrap.measure({100, 100}).preferred, (vec2{77, 33}));

    // A content builder of another kind replaces the content instead of updating a stranger.
    build_counts counts;
    text_wrapping_container_builder other(std::make_unique<alpha_builder>(counts, "a"));
    ASSERT_TRUE(other.can_update(made.get()));
    other.update(wrap);
    EXPECT_NE(dynamic_cast<alpha_control*>(wrap.first_child()), nullptr);
    second->tell({0, 0, 10, 10});
    // The text control is still alive through the test's own SP, so its last rectangle can be read
    // after it was replaced.
    EXPECT_EQ(text->visible, (rect{0, 250, 100, 550})) << "the old content hears nothing";
    made->set_bounds({0, 0, 0, 0});
    second->remove_child(made.get());
    EXPECT_TRUE(second->subscribers.empty());
}

// Outer holds middle, which holds inner, which holds leaf. A lookup gives the nearest source above
// the control, while the rectangle helper may be asked about any source on the way up.
TEST(scroll_lookup, finds_sources_and_translates_into_their_content) {
    const SP<fake_scroll_source> outer(new fake_scroll_source);
    const SP<control> middle = plain(*outer, {10, 20, 300, 400});
    const SP<fake_scroll_source> inner =
        placed(*middle, {5, 5, 200, 300}, SP<fake_scroll_source>(new fake_scroll_source));
    const SP<control> leaf = plain(*inner, {1, 2, 11, 12});
    EXPECT_EQ(find_scroll_data_source(leaf.get()), inner.get());
    EXPECT_EQ(find_scroll_data_source(middle.get()), outer.get());
    // Null although two fake sources stand above the leaf: being a scroll_data_source is not
    // enough for this lookup.
    EXPECT_EQ(find_enclosing_scroll_area(leaf.get()), nullptr);
    EXPECT_EQ(visible_rect_in_scroll_areas(inner.get(), leaf.get()), (rect{1, 2, 11, 12}));
    // The corners add up on the way out: 1 + 5 + 10 = 16 across and 2 + 5 + 20 = 27 down, with the
    // leaf's size of 10 by 10 kept.
    EXPECT_EQ(visible_rect_in_scroll_areas(outer.get(), leaf.get()), (rect{16, 27, 26, 37}));
    const SP<control> stranger(new control);
    // A control that is not below the source has no place in its content, so the answer is an
    // empty rectangle.
    EXPECT_EQ(visible_rect_in_scroll_areas(outer.get(), stranger.get()), (rect{0, 0, 0, 0}));
}

// A control with a header pinned over its content.
class pinned_header : public control, public reveal_landmark {
public:
    pinned_header(kind k, double height) : kind_(k), height_(height) {}
    kind landmark_kind() const override { return kind_; }
    double header_height() const override { return height_; }

protected:
    ~pinned_header() override = default;

private:
    kind kind_;
    double height_;
};

// In the outer content the line's top is at 1000 + 100 + 400 = 1500. An offset of 1400 already
// shows it, whereas 1600 hides it. The scroll then stops at 1450, leaving room for the hunk header
// of 20 and the file header of 30.
TEST(reveal_control_top, scrolls_only_when_the_top_is_above_the_view_and_clears_pinned_headers) {
    const SP<fake_scroll_source> outer(new fake_scroll_source);
    const SP<fake_scroll_source> inner =
        placed(*outer, {0, 0, 500, 5000}, SP<fake_scroll_source>(new fake_scroll_source));
    const SP<pinned_header> file = placed(
        *inner, {0, 1000, 500, 2000}, SP<pinned_header>(new pinned_header(reveal_landmark::file_diff, 30)));
    const SP<pinned_header> hunk =
        placed(*file, {0, 100, 500, 800}, SP<pinned_header>(new pinned_header(reveal_landmark::hunk, 20)));
    const SP<control> line = plain(*hunk, {0, 400, 500, 420});

    outer->offset = {0, 1400};
    reveal_control_top(line.get());
    EXPECT_TRUE(outer->scrolled_to.empty()) << "the top at 1500 is already in view";
    outer->offset = {0, 1600};
    reveal_control_top(line.get());
    EXPECT_TRUE(inner->scrolled_to.empty()) << "the outermost source scrolls";
    ASSERT_EQ(outer->scrolled_to.size(), 1u);
    EXPECT_EQ(outer->scrolled_to[0], (vec2{0, 1500 - 20 - 30}));

    // Inside a section that scrolls its own rows, the section is the source.
    const SP<fake_scroll_source> page(new fake_scroll_source);
    // Is a scroll source and a landmark at once, which is what makes the search stop here instead
    // of going on to the page.
    class section_source : public fake_scroll_source, public reveal_landmark {
        kind landmark_kind() const override { return scrolling_section; }
        double header_height() const override { return 0; }
    };
    const SP<section_source> section =
        placed(*page, {0, 0, 300, 900}, SP<section_source>(new section_source));
    const SP<control> row = plain(*section, {0, 200, 300, 220});
    // The row's top at 200 lies above the offset of 250, so a scroll is due. With a header height
    // of 0 nothing is taken off, and the target is 200 itself.
    section->offset = {0, 250};
    reveal_control_top(row.get());
    EXPECT_TRUE(page->scrolled_to.empty());
    ASSERT_EQ(section->scrolled_to.size(), 1u);
    EXPECT_EQ(section->scrolled_to[0], (vec2{0, 200}));
}

class bordered_container_test : public window_test {
protected:
    // Without frame pacing every change is painted at once.
    void SetUp() override {
        // The base fixture is set up first, since the headless start and the renderer below build
        // on it.
        window_test::SetUp();
        px_headless_config config;
        config.composition = false;
        start(config);
        install_raster_renderer();
    }
};

// Colours are checked on pixels read back from a window of 80 by 40: the middle for the
// background, the top row for the border and the corner for the rounding. The 0xFFFFFF mask drops
// the top byte before comparing.
TEST_F(bordered_container_test, draws_a_rounded_box_only_while_a_colour_shows) {
    themed_container_builder builder(std::make_unique<given_builder>(SP<control>(new control)));
    const SP<themed_container_with_border_control> box(new themed_container_with_border_control);
    builder.update(*box);
    EXPECT_EQ(find_property(box->get_class_record(), "border_color") != nullptr, true);
    window_impl* w = open(box.get(), 80, 40);
    ASSERT_NE(w, nullptr);
    px_window_t* native = w->native_window();
    // Taken before any colour is set, so the last check can compare with what an undecorated box
    // really shows.
    const uint32_t plain_middle = px_headless_pixel(native, 40, 20) & 0xFFFFFF;

    // These constants hold alpha in the top byte and red in the lowest, the reverse of the pixels
    // read back: 0xFF0000FF here shows up as 0xFF0000.
    box->set_background_color(rgba8{0xFF0000FFu}); // red
    box->set_border_color(rgba8{0xFFFF0000u});     // blue
    pump();
    EXPECT_EQ(px_headless_pixel(native, 40, 20) & 0xFFFFFF, 0xFF0000u) << "the background fills the box";
    EXPECT_EQ(px_headless_pixel(native, 40, 0) & 0xFFFFFF, 0x0000FFu) << "a one-unit border on top";
    EXPECT_NE(px_headless_pixel(native, 0, 0) & 0xFFFFFF, 0xFF0000u) << "the corner is rounded off";

    box->set_background_color(rgba8{0});
    // The blue byte is full but alpha is 0, so a check for a nonzero colour value alone would
    // wrongly draw this border.
    box->set_border_color(rgba8{0x00FF0000u});
    pump();
    EXPECT_EQ(px_headless_pixel(native, 40, 20) & 0xFFFFFF, plain_middle)
        << "transparent colours draw nothing";
    // The window is closed and the events are pumped while box still exists, because open was
    // given only a bare pointer to it.
    w->close();
    pump();
}

} // namespace
