// Scrolling to show positions on the grid layout (8-pixel cells, 16-pixel rows): the visible
// rectangle, scroll deltas, centring, the nearest of several carets, clamping and unfolding.
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/buffer/view/view_scrolling.h"

#include <gtest/gtest.h>

namespace {

// rows lines of width characters each.
std::u32string block(int rows, int width) {
    // The last line gets no newline, since one would add an empty row and change the extent height
    // the tests count on.
    std::u32string text;
    for (int i = 0; i < rows; ++i) {
        text += std::u32string(size_t(width), U'x');
        if (i + 1 < rows)
            text += U'\n';
    }
    return text;
}

// The handler only records what it is asked for; the view moves its target position by itself.
// Because the handler captures this, the fixture has to stay at one address and must not be
// copied.
struct scroll_fixture : view_fixture {
    std::vector<std::pair<vec2, bool>> scrolls;

    explicit scroll_fixture(const std::u32string& text = block(100, 60)) : view_fixture(text) {
        // This viewport shows 50 columns and 10 rows of the grid.
        view->viewport_size = {400, 160};
        view->scroll_handler = [this](vec2 p, bool animate) { scrolls.emplace_back(p, animate); };
    }
    // Both positions are set so that a test starts from a view at rest, not one halfway through an
    // animation.
    void rest_at(vec2 p) { view->target_position = view->displayed_position = p; }
    // The position at column col of row.
    int64_t at(int row, int col) { return buffer->text_point(row, col, 1); }
};

} // namespace

TEST(view_scrolling, visible_layout_rect) {
    struct row {
        int context_lines;
        bool keep;
        double height;
        bool word_wrap;
        float zoom;
        rect expected;
    };
    // The bottom edge leaves out one row: 40 + 160 - 16 = 184. Two context lines take 32 from each
    // end, giving 72 to 152. With six the edges would cross at 136 and 88, so both become their
    // middle, 112. Zoom scales the viewport and the row left out: at 2 the bottom is 40 + 320 - 32
    // = 328. Without word wrap the right edge comes in by 24.
    const std::vector<row> rows = {
        {0, true, 160, true, 1, {0, 40, 400, 184}},    {2, true, 160, true, 1, {0, 72, 400, 152}},
        {2, false, 160, true, 1, {0, 40, 400, 184}},   {6, true, 160, true, 1, {0, 112, 400, 112}},
        {0, true, 160, false, 1, {0, 40, 376, 184}},   {0, true, 160, true, 2, {0, 40, 800, 328}},
        {0, true, 160, true, 0.5f, {0, 40, 200, 112}}, {0, true, 8, true, 1, {0, 36, 400, 36}},
    };
    for (const row& r : rows) {
        scroll_fixture f;
        f.set("scroll_context_lines", value(r.context_lines));
        f.set("word_wrap", value(r.word_wrap));
        f.view->viewport_size = {400, r.height};
        f.view->zoom = r.zoom;
        f.rest_at({0, 40});
        const rect got = visible_layout_rect(*f.view, r.keep);
        EXPECT_EQ(got, r.expected) << "context " << r.context_lines << " height " << r.height << " zoom "
                                   << r.zoom << ": " << got.x0 << "," << got.y0 << "," << got.x1 << ","
                                   << got.y1;
    }
}

TEST(view_scrolling, show_position_moves_the_least_needed) {
    struct row {
        const char* name;
        vec2 from;
        int line, column;
        uint32_t flags;
        std::vector<std::pair<vec2, bool>> scrolls;
    };
    using show_flag::animate;
    using show_flag::center;
    using show_flag::prefer_left;
    // A row above is put at the top and a row below at the bottom: row 30 starts at 480, and 480 +
    // 16 - 160 = 336. Centring puts the row's middle at the viewport's middle: 144 + 8 - 80 = 72
    // for row 9. A move of one line ignores the animate flag. With prefer_left, x returns to 0
    // even when the column is already visible.
    const std::vector<row> rows = {
        {"visible", {0, 160}, 12, 3, animate, {}},
        {"one line above", {0, 160}, 9, 0, animate, {{{0, 144}, false}}},
        {"one line above, centred", {0, 160}, 9, 0, center | animate, {{{0, 72}, true}}},
        {"far below", {0, 0}, 30, 0, animate, {{{0, 336}, true}}},
        {"far below, not animated", {0, 0}, 30, 0, 0, {{{0, 336}, false}}},
        {"right of the view", {0, 0}, 2, 55, 0, {{{40, 0}, false}}},
        {"left of the view", {200, 0}, 2, 10, 0, {{{80, 0}, false}}},
        {"visible, back to the left edge", {16, 0}, 2, 3, prefer_left, {{{0, 0}, false}}},
        {"below, back to the left edge", {16, 0}, 40, 3, prefer_left, {{{0, 496}, false}}},
        {"far below, centred", {0, 0}, 99, 0, center, {{{0, 1512}, false}}},
    };
    for (const row& r : rows) {
        scroll_fixture f;
        f.rest_at(r.from);
        show_position(*f.view, f.at(r.line, r.column), r.flags);
        // The sizes must match before the loop, which indexes the recorded scrolls by the expected
        // count.
        ASSERT_EQ(f.scrolls.size(), r.scrolls.size()) << r.name;
        for (size_t i = 0; i < r.scrolls.size(); ++i) {
            EXPECT_EQ(f.scrolls[i].first, r.scrolls[i].first)
                << r.name << ": " << f.scrolls[i].first.x << "," << f.scrolls[i].first.y;
            EXPECT_EQ(f.scrolls[i].second, r.scrolls[i].second) << r.name;
        }
    }
}

TEST(view_scrolling, positions_stay_within_the_scroll_limit) {
    // 100 rows: extent height 1600; with the end not scrollable past, the limit is 1600 - 160.
    scroll_fixture f;
    f.set("scroll_past_end", value(false));
    f.rest_at({0, 0});
    // Centring row 99 asks for 1584 + 8 - 80 = 1512, which the limit cuts to 1440.
    show_position(*f.view, f.at(99, 0), show_flag::center);
    ASSERT_EQ(f.scrolls.size(), 1u);
    EXPECT_EQ(f.scrolls[0].first, (vec2{0, 1440}));
    f.rest_at({0, 1440});
    // Here centring asks for 8 - 80 = -72, which is raised to 0.
    show_position(*f.view, 0, show_flag::center);
    EXPECT_EQ(f.scrolls.back().first, (vec2{0, 0}));
}

TEST(view_scrolling, context_lines_and_collapse_decide_visibility) {
    scroll_fixture f;
    f.set("scroll_context_lines", value(2));
    f.rest_at({0, 160});
    // Row 11 (y 176) lies inside the viewport but within the two context lines at the top.
    show_position(*f.view, f.at(11, 0), 0);
    ASSERT_EQ(f.scrolls.size(), 1u);
    EXPECT_EQ(f.scrolls[0].first, (vec2{0, 144}));
    f.rest_at({0, 160});
    // Without the context margin the row is already visible, so the count stays at the one scroll
    // from before.
    show_position(*f.view, f.at(11, 0), show_flag::ignore_context);
    EXPECT_EQ(f.scrolls.size(), 1u);

    // A viewport shorter than the context margin: only its middle line stays.
    scroll_fixture tight;
    tight.set("scroll_context_lines", value(4));
    tight.view->viewport_size = {400, 64};
    tight.rest_at({0, 160});
    // The four context lines push the edges to 224 and 144, which meet at 184. Row 11 at 176 is 8
    // above that line, so the view moves up by 8.
    show_position(*tight.view, tight.at(11, 0), 0);
    ASSERT_EQ(tight.scrolls.size(), 1u);
    EXPECT_EQ(tight.scrolls[0].first, (vec2{0, 152}));
}

TEST(view_scrolling, show_position_unfolds_first) {
    scroll_fixture f;
    // A named region is needed because fold writes the ordered and clamped ends back into it.
    text_region fold = make_region(f.at(3, 0), f.at(60, 0));
    ASSERT_TRUE(f.view->fold(fold));
    f.rest_at({0, 0});
    // The target is worked out after the fold has gone: row 40 starts at 640, and 640 - 144 = 496.
    // Working it out earlier would use the folded row positions.
    show_position(*f.view, f.at(40, 5), 0);
    EXPECT_TRUE(f.view->folds().empty());
    ASSERT_EQ(f.scrolls.size(), 1u);
    EXPECT_EQ(f.scrolls[0].first, (vec2{0, 496}));
}

TEST(view_scrolling, center_show_region_and_show_regions) {
    scroll_fixture f;
    f.rest_at({0, 0});
    // Row 5 has its middle at 88, and 88 - 80 = 8.
    center_position(*f.view, f.at(5, 0), true);
    ASSERT_EQ(f.scrolls.size(), 1u);
    EXPECT_EQ(f.scrolls[0].first, (vec2{0, 8}));
    EXPECT_FALSE(f.scrolls[0].second) << "one line or less is never animated";

    // A reversed region ends with its caret end b visible.
    scroll_fixture g;
    g.rest_at({0, 0});
    // The anchor at row 50 is shown first and the caret at row 2 after it, which makes two
    // scrolls. The second starts from the target of the first, and the other order would leave the
    // caret out of sight.
    show_region(*g.view, make_region(g.at(50, 0), g.at(2, 0)), 0);
    EXPECT_EQ(g.view->target_position, (vec2{0, 32}));
    ASSERT_EQ(g.scrolls.size(), 2u);

    // With one caret visible nothing scrolls; otherwise the nearest caret is shown.
    scroll_fixture h;
    h.rest_at({0, 320});
    show_regions(
        *h.view,
        region_set_from_vector({make_region(h.at(2, 0), h.at(2, 0)), make_region(h.at(25, 0), h.at(25, 0))}),
        0);
    EXPECT_TRUE(h.scrolls.empty());
    show_regions(
        *h.view,
        region_set_from_vector({make_region(h.at(2, 0), h.at(2, 0)), make_region(h.at(35, 0), h.at(35, 0)),
                                make_region(h.at(80, 0), h.at(80, 0))}),
        0);
    ASSERT_EQ(h.scrolls.size(), 1u);
    // Row 35 lies 240 from the near corner, row 2 288 from it.
    EXPECT_EQ(h.scrolls[0].first, (vec2{0, 416}));
    // An empty set has no nearest caret and leaves the view where it is.
    show_regions(*h.view, region_set{}, 0);
    EXPECT_EQ(h.scrolls.size(), 1u);

    h.view->selection()->regions() = region_set_from_region(make_region(h.at(0, 0), h.at(0, 0)));
    show_selection(*h.view, 0);
    EXPECT_EQ(h.scrolls.back().first, (vec2{0, 0}));
}
