// The token renderer: whole-pixel answers, the extent's border room, visible ranges by node,
// line bands on wrapped lines, fold button places and the regions touching a range.
#include "text/buffer/support/scripted_fonts.h"
#include "text/storage/support/storage_fixture.h"
#include "text/view/render/token_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct rendered : storage_fixture {
    scripted_font font{font_script{8, 8, 8, 16, true}};
    token_layout_request request;

    explicit rendered(const std::u32string& text, bool wrap = false, float width = 800)
        : storage_fixture(text) {
        request.storage = &storage;
        request.width = width;
        request.settings.base_font = &font;
        request.settings.tab_width = 32;
        request.settings.word_wrap = wrap;
        // The fraction is there to be dropped: 2.7 counts as 2, so a line takes 16 + 2 + 1 = 19
        // pixels.
        request.settings.line_padding_top = 2.7f;
        request.settings.line_padding_bottom = 1;
        request.folds = make_sp<FoldData>();
    }
};

TEST(token_renderer, answers_in_whole_pixels) {
    rendered f(U"ab\tc\nxyz");
    // Set before the renderer is made, so the text is laid out with the fractional height.
    f.font.line_height = 16.4f;
    TokenRenderer r(f.request);
    const vec2 p = r.position_to_point(5);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 21) << "line top 16.4 + 2 + 1 (the padding floored), plus the pad above 2, rounded";
    // "ab" ends at 16 and the tab runs on to its stop at 32, where "c" begins. The 2 is the
    // padding above the text.
    EXPECT_EQ(r.position_to_point(3), (vec2{32, 2}));
    EXPECT_EQ(r.point_to_position({33, 5}, hit_mode::plain), 3);
    EXPECT_EQ(r.position_to_point_at_x(7, 3), r.position_to_point(7));
}

TEST(token_renderer, extent_keeps_room_for_the_selection_border) {
    struct row {
        int32_t border;
        // At least 1 even for a border of 0, so two lines are 39 high for borders 0 and 1, and 41
        // for 3.
        double extra;
    };
    for (const row& c : {row{0, 1}, row{1, 1}, row{3, 3}}) {
        rendered f(U"abcd\nef");
        f.request.selection_border_width = c.border;
        TokenRenderer r(f.request);
        EXPECT_EQ(r.extent(), (vec2{40, 2 * 19 + c.extra})) << c.border;
    }
    rendered empty({});
    TokenRenderer r(empty.request);
    EXPECT_EQ(r.extent().y, 19 + 1) << "an empty text is one line plus the border";
}

TEST(token_renderer, unregisters_and_keeps_no_dangling_font) {
    // The inner block ends the renderer's life while the storage lives on, so the checks after it
    // see what is left behind.
    rendered f(U"abc");
    {
        TokenRenderer r(f.request);
        EXPECT_EQ(f.storage.layouts().layouts.size(), 1u);
    }
    EXPECT_TRUE(f.storage.layouts().layouts.empty());
    EXPECT_EQ(f.storage.measuring_font(), nullptr);
    // An edit after the renderer has gone would reach a layout or font that was still registered.
    f.insert(3, U" more text");
    EXPECT_EQ(f.text(), U"abc more text");
}

TEST(token_renderer, visible_range_covers_whole_nodes) {
    std::u32string text;
    for (int i = 0; i < 3000; ++i)
        text += U"line of text\n";
    rendered f(text);
    TokenRenderer r(f.request);
    const text_region visible = r.visible_range({0, 19.0 * 1500, 800, 19.0 * 1510});
    EXPECT_LE(visible.a, 13 * 1500);
    EXPECT_GE(visible.b, 13 * 1510);
    EXPECT_LT(visible.b - visible.a, int64_t(text.size()) / 2) << "only the nodes near the band";
    // Far below the text, which ends near 3000 x 19 = 57000, so the range is empty.
    const text_region none = r.visible_range({0, 1e7, 800, 1e7 + 10});
    EXPECT_EQ(none.a, none.b);
}

TEST(token_renderer, a_caret_on_a_wrapped_line_bands_every_visual_line) {
    // The second logical line wraps onto three visual lines of 19 pixels at 100 pixels.
    rendered f(U"short\n" + std::u32string(30, U'w') + U"\nlast", true, 100);
    TokenRenderer r(f.request);
    std::vector<rect> bands;
    // Position 6 is the first "w". At 12 characters a visual line, 30 of them fill 12, 12 and 6,
    // from 19 to 76, and the band stops one pixel short of the next line.
    r.line_bands({0, 0, 100, 500}, true, {{6, 6}}, bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].y0, 19);
    EXPECT_EQ(bands[0].y1, 19 + 3 * 19 - 1);
    bands.clear();
    r.line_bands({0, 0, 100, 500}, true, {{37, 37}}, bands);
    ASSERT_EQ(bands.size(), 1u) << "the last line, which has no line feed";
    EXPECT_EQ(bands[0].y0, 4 * 19);
    // A band that begins inside the wrapped line still finds it by its end.
    bands.clear();
    // The area from 50 to 60 starts below the top of the wrapped line at 19 and ends above "last"
    // at 76, so one band is expected although the region ends on the last line.
    r.line_bands({0, 50, 100, 60}, true, {{6, 37}}, bands);
    EXPECT_EQ(bands.size(), 1u);
}

TEST(token_renderer, fold_buttons_go_on_the_lines_that_open_regions) {
    rendered f(U"a {\n  b\n}\nc { d }\n");
    TokenRenderer r(f.request);
    // The first two regions begin on the first line, at 2 and 3. The third runs from 12 to 17
    // within "c { d }", so there is nothing below it to fold and it gets no button.
    const std::vector<foldable_region> regions = {
        {0, 2, 9, 7}, {1, 3, -1, 8}, {0, 12, 17, 9}, // the last ends on its own line
    };
    std::vector<fold_button_place> places;
    r.fold_button_places({0, 0, 800, 500}, regions, places);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].begin, 2) << "a region of kind 1 does not replace the one chosen";
    EXPECT_EQ(places[0].text_y, 2);
    EXPECT_EQ(places[0].value, 7);
}

// A fixed size of 24 by 10, so the expected boxes can be worked out by hand.
struct boxed_phantom : PhantomObject {
    phantom_size measure(double) override { return {24, 10}; }
    bool refresh() override { return false; }
};

TEST(token_renderer, phantom_places_are_the_placed_boxes) {
    rendered f(U"abc\ndef\n");
    TokenRenderer r(f.request);
    std::vector<phantom_place> places;
    r.phantom_places({0, 0, 800, 100}, places);
    EXPECT_TRUE(places.empty());
    f.storage.add_phantom(&f, 1, {1, 1}, std::make_unique<boxed_phantom>(), phantom_kind::inline_object);
    f.storage.add_phantom(&f, 2, {6, 6}, std::make_unique<boxed_phantom>(), phantom_kind::under_text);
    r.phantom_places({0, 0, 800, 100}, places);
    ASSERT_EQ(places.size(), 2u);
    // One character in, at x 8, and 2 down for the padding; the object's own 24 by 10 gives the
    // other corner.
    EXPECT_EQ(places[0].box, (rect{8, 2, 32, 12}));
    EXPECT_EQ(places[1].box, (rect{16, 19 + 19 + 2, 40, 19 + 19 + 2 + 10})) << "below the second line's text";
    EXPECT_NE(places[0].object, places[1].object);
}

TEST(token_renderer, line_number_column_reserves_digits_of_the_line_count) {
    struct row {
        int lines;
        bool numbers;
        // Added whether or not numbers are shown: 33 becomes 37 and 14 becomes 18. Without numbers
        // the line count plays no part.
        float marks;
        float width;
    };
    // The advance of '0' is 8: 3 + ceil(14 + digits x 8) + the mark column.
    for (const row& c :
         {row{9, true, 0, 33}, row{10, true, 0, 33}, row{99, true, 0, 33}, row{100, true, 0, 41},
          row{1, true, 4, 37}, row{100, false, 0, 14}, row{100, false, 4, 18}}) {
        std::u32string text;
        // One line feed fewer than the count, as the text after the last one is a line too. Counts
        // 1 to 99 share a width because at least two digits are reserved: 3 + 14 + 16 = 33.
        for (int i = 1; i < c.lines; ++i)
            text += U"x\n";
        rendered f(text);
        f.request.mark_width = c.marks;
        TokenRenderer r(f.request);
        EXPECT_EQ(r.line_numbers_width(c.numbers), c.width) << c.lines << " lines";
    }
}

TEST(token_renderer, regions_touching_include_the_ends) {
    const std::vector<text_region> regions = {{0, 2}, {5, 8}, {10, 12}, {20, 25}};
    struct row {
        text_region range;
        // Indexes of the first region that touches the range and of the one after the last. Equal
        // values mean none: 3 to 4 lies in the gap before region 1 and gives 1, 1. The range 12 to
        // 5 is read as 5 to 12, and the empty range at 0 touches the region that starts there.
        size_t first, end;
    };
    for (const row& c : {row{{8, 10}, 1, 3}, row{{3, 4}, 1, 1}, row{{12, 5}, 1, 3}, row{{30, 40}, 4, 4},
                         row{{0, 0}, 0, 1}}) {
        const auto [first, end] = regions_touching(c.range, regions);
        EXPECT_EQ(first, c.first) << c.range.a << ".." << c.range.b;
        EXPECT_EQ(end, c.end) << c.range.a << ".." << c.range.b;
    }
    EXPECT_EQ(regions_touching({3, 4}, {}), (std::pair<size_t, size_t>{0, 0}));
}

} // namespace
