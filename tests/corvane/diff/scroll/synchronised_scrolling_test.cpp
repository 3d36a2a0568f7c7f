// Panes scrolled as one: the viewport shared out among them, the horizontal offset divided and the
// panes' requests multiplied back, pane replacement, and the merge's scroll mapping.
#include "corvane/diff/scroll/scroll_mapping.h"
#include "corvane/diff/scroll/synchronised_scroll_handler.h"

#include "ui/controls/support/fake_window.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the requests a pane's scroller face passes on.
class recording_scroller : public scroller {
public:
    // Shared by scroll_to, scroll_by and scroll_point_into_view in call order, so a test that
    // mixes them tells them apart only by position.
    std::vector<vec2> points;
    std::vector<rect> rects;
    std::vector<vec2> sizes;
    int marks = 0;
    void scroll_to(vec2 p, bool, bool) override { points.push_back(p); }
    void scroll_by(vec2 d, bool, bool) override { points.push_back(d); }
    void scroll_rect_into_view(rect r, int32_t, bool, bool) override { rects.push_back(r); }
    void scroll_point_into_view(vec2 p, int32_t, bool, bool) override { points.push_back(p); }
    void refresh_bar_style() override {}
    void animate_target_size(const target_size_keyframe* k, size_t n) override {
        // Keeps the size of each keyframe and drops the rest of it.
        for (size_t i = 0; i < n; ++i)
            sizes.push_back(k[i].size);
    }
    void cancel_target_size_animation() override {}
    void set_scroll_marks(std::vector<scroll_mark> m) override { marks += int(m.size()); }
};

// Three panes, each 1000 wide, behind one handler in an area 900 wide. Each pane shows 300, so the
// area can scroll by 3000 - 900 = 2100 while each pane moves by 1000 - 300 = 700.
class synchronised_scrolling : public testing::Test {
protected:
    void SetUp() override {
        handler = new synchronised_scroll_handler;
        for (int i = 0; i < 3; ++i) {
            // This SP ends with the iteration. From then on the handler's hold keeps the pane
            // alive, and the list has only raw pointers.
            SP<fake_scroll_target> pane(new fake_scroll_target({1000, 100}));
            handler->add_pane(pane.get());
            panes.push_back(pane.get());
        }
        area = new scroll_area_control(handler.get(), handler.get());
        area->smooth_scrolling = false;
        window.set_root_control(area.get());
        area->set_bounds({0, 0, 900, 300});
        area->update_layout();
    }
    // Members are destroyed in reverse order, so area and handler go before window. Clearing the
    // root first keeps the window from referring to an area that is going away.
    void TearDown() override { window.set_root_control(nullptr); }

    // Where pane i's visible part lands in the area's coordinates.
    double shown_left(size_t i) const {
        // visible.x0 is in the pane's own coordinates. At offset 90 it is 30 for pane 1, so the
        // handler's and the pane's left edges must add up to 270 for the pane's third to start at
        // 300.
        return handler->bounds().x0 + panes[i]->bounds().x0 + panes[i]->visible.x0;
    }

    fake_window window;
    SP<synchronised_scroll_handler> handler;
    SP<scroll_area_control> area;
    std::vector<fake_scroll_target*> panes;
};

TEST_F(synchronised_scrolling, three_panes_share_the_width_and_scroll_by_a_third) {
    EXPECT_EQ(handler->measure({900, 300}).preferred.x, 3000) << "three times the widest pane";
    // Multiples of three, so offset / 3 is exact (0, 30 and 200) and can be compared without a
    // tolerance. All lie below the limit of 2100, so none is clamped.
    for (double offset : {0.0, 90.0, 600.0}) {
        SCOPED_TRACE(offset);
        area->scroll_to({offset, 0}, false, true);
        area->update_layout();
        ASSERT_EQ(area->scroll_offset(true).x, offset);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(panes[i]->visible.x0, offset / 3);
            EXPECT_EQ(panes[i]->visible.x1 - panes[i]->visible.x0, 300);
            EXPECT_EQ(shown_left(i), 300.0 * double(i)) << "pane " << i << " fills its third";
            // The pane must reach at least to the end of what it shows: at offset 600 it shows 200
            // to 500, so it has to be 500 wide or more.
            EXPECT_GE(panes[i]->bounds().x1 - panes[i]->bounds().x0, panes[i]->visible.x1);
        }
    }
}

TEST_F(synchronised_scrolling, the_panes_requests_reach_the_area_with_their_width_multiplied) {
    ASSERT_EQ(panes[1]->area, handler.get()) << "each pane scrolls through the handler";
    panes[1]->area->scroll_to({30, 40}, false, true);
    area->update_layout();
    EXPECT_EQ(area->scroll_offset(true).x, 90);
    EXPECT_EQ(area->scroll_offset(true).y, 0) << "the content is not taller than the area";

    recording_scroller outer;
    // Takes the area's place as the handler's scroller, so the requests can be read as they leave
    // the handler.
    handler->set_scroller(&outer);
    handler->scroll_by({10, 5}, false, true);
    handler->scroll_point_into_view({7, 8}, 0, false, true);
    // Both x edges are multiplied, 1 to 3 and 3 to 9, while the y edges stay 2 and 4.
    handler->scroll_rect_into_view({1, 2, 3, 4}, 0, false, true);
    const target_size_keyframe frames[] = {{0, {100, 50}}};
    handler->animate_target_size(frames, 1);
    handler->set_scroll_marks({scroll_mark{1, 2, rgba8{0}}});
    EXPECT_EQ(outer.points, (std::vector<vec2>{{30, 5}, {21, 8}}));
    EXPECT_EQ(outer.rects, (std::vector<rect>{{3, 2, 9, 4}}));
    EXPECT_EQ(outer.sizes, (std::vector<vec2>{{300, 50}}));
    EXPECT_EQ(outer.marks, 1);
    // outer is local to this test and the handler outlives it, so the handler must stop pointing
    // at it before the test returns.
    handler->set_scroller(area.get());
}

TEST_F(synchronised_scrolling, replacing_a_pane_detaches_the_old_one_and_the_same_pane_changes_nothing) {
    fake_scroll_target* const middle = panes[1];
    // The test holds no SP to middle here. A handler that let go of the pane before taking it back
    // would destroy it.
    handler->replace_pane(1, middle);
    EXPECT_EQ(handler->pane(1), middle);
    EXPECT_EQ(middle->area, handler.get());

    // Keeps the old pane alive past its replacement, so that its parent and area can still be
    // read.
    const SP<fake_scroll_target> kept(middle);
    SP<fake_scroll_target> other(new fake_scroll_target({500, 100}));
    handler->replace_pane(1, other.get());
    EXPECT_EQ(handler->pane(1), other.get());
    EXPECT_EQ(other->parent(), handler.get());
    EXPECT_EQ(other->area, handler.get());
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(kept->area, nullptr);

    // Going away, the handler leaves no pane pointing at it.
    SP<fake_scroll_target> last(panes[2]);
    // The window, the area and the fixture each let go in turn, so that the last reset destroys
    // the handler. The SP in last lets the pane outlive it.
    window.set_root_control(nullptr);
    area.reset();
    handler.reset();
    EXPECT_EQ(last->area, nullptr);
}

TEST(scroll_mapping, hunks_alternate_with_the_stretches_between_them) {
    // Two hunks of a merge of 10 base, 12 left, 9 right and 11 merged lines.
    const std::vector<scroll_hunk> hunks = {
        {{2, 2, 2, 2}, {1, 5, 0, 3}},
        {{6, 10, 5, 8}, {2, 1, 3, 2}},
    };
    // The first hunk ends at 3, 7, 2, 5 and the second starts at 6, 10, 5, 8, which leaves 3 lines
    // in every pane between them. The second ends at 8, 11, 8, 10, so 2, 1, 1 and 1 lines remain
    // of the totals.
    const scroll_mapping mapping = build_scroll_mapping(hunks, {10, 12, 9, 11});
    ASSERT_EQ(mapping.size(), 2 * hunks.size() + 1);
    const scroll_mapping want = {
        {{2, 2, 2, 2}}, {{1, 5, 0, 3}}, {{3, 3, 3, 3}}, {{2, 1, 3, 2}}, {{2, 1, 1, 1}},
    };
    EXPECT_EQ(mapping, want);
    EXPECT_EQ(build_scroll_mapping({}, {4, 5, 6, 7}), (scroll_mapping{{{4, 5, 6, 7}}}))
        << "no hunks: one segment";

    // Halfway through the hunk of 1, 5, 0 and 3 lines (5 lines high in the shared space), each
    // pane is halfway through its own version of it.
    const std::vector<fluid_chunk> chunks = to_fluid_chunks(mapping);
    const double line = 10;
    const double middle = 2 * line + 2.5 * line;
    // Works out to 25, 45, 20 and 35. The pane with no lines in the hunk stays at its start, 20,
    // while the others move through it.
    const double want_y[4] = {2 * line + 0.5 * line, 2 * line + 2.5 * line, 2 * line, 2 * line + 1.5 * line};
    for (uint32_t pane = 0; pane < 4; ++pane) {
        SP<fake_scroll_target> text(new fake_scroll_target({100, 100}));
        SP<fluid_scroll_handler> fluid(new fluid_scroll_handler(*text, *text, chunks, pane, line, 1));
        EXPECT_DOUBLE_EQ(fluid->fluid_to_pane({0, middle}).y, want_y[pane]) << "pane " << pane;
    }
}

} // namespace
