// The diff gutters: digit counts, where each column's numbers end at UI scales 1 and 2, and the
// lines that show no number.
#include "corvane/diff/text/diff_gutters.h"

#include "platform/pixel_snap.h"
#include "render/support/recording_render_context.h"
#include "render/text/canvas.h"
#include "render/text/unicode_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A font whose "0" is 7.5 wide and which keeps what it is asked to draw.
struct noting_font : NullFont {
    struct drawn {
        std::string text;
        vec2 at;
        rgba8 colour;
    };
    float advance(std::uint32_t) override { return 7.5f; }
    void draw(Canvas&, vec2 at, u32_range text, const text_run_style& style) override {
        drawn_texts.push_back({std::string(text.begin, text.end), at, style.color});
    }
    std::vector<drawn> drawn_texts;
};

struct gutter_scale_guard {
    double saved = ui_scale;
    explicit gutter_scale_guard(double scale) { ui_scale = scale; }
    ~gutter_scale_guard() { ui_scale = saved; }
};

// (text, right edge) of every number drawn for the lines 0 .. count - 1.
std::vector<std::pair<std::string, double>> numbers_drawn(gutter_renderer& renderer, noting_font& font,
                                                          int64_t count) {
    test_support::recording_render_context context;
    px_canvas canvas(context, false);
    font.drawn_texts.clear();
    for (int64_t i = -1; i <= count; ++i)
        renderer.draw_line(canvas, 20.0 * double(i), 0, 0, i, false, false, 0);
    std::vector<std::pair<std::string, double>> out;
    for (const auto& d : font.drawn_texts)
        out.push_back({d.text, d.at.x + 7.5 * double(d.text.size())});
    return out;
}

TEST(diff_gutters, digits_are_counted_with_integers) {
    const std::pair<int64_t, int> cases[] = {
        {-1, 2},  {0, 2},    {98, 2},   {99, 3},     {998, 3},
        {999, 4}, {9998, 4}, {9999, 5}, {999999, 7}, {999999999999999, 16}};
    for (const auto& [largest, digits] : cases)
        EXPECT_EQ(diff_line_digits(largest), digits) << "largest line " << largest;
}

TEST(diff_gutters, inline_columns_at_ui_scales_1_and_2) {
    noting_font font;
    diff_gutter_style style;
    style.font = &font;
    style.colour = rgba8{0xFF336699u};
    style.margin = 5;
    style.column_width = 15; // ceil(7.5 x 2 digits)
    // A context line, a deleted line, an added line, a two-digit context line.
    const std::vector<int32_t> old_numbers{4, 5, -1, 9};
    const std::vector<int32_t> new_numbers{4, -1, 5, 10};
    struct scale_case {
        double scale;
        double width;
        double old_right; // 8 scaled, then the old column
        double new_right; // then 18 scaled, the new column
    };
    for (const scale_case& c : {scale_case{1, 64, 23, 56}, scale_case{2, 98, 31, 82}}) {
        SCOPED_TRACE(c.scale);
        gutter_scale_guard guard(c.scale);
        inline_gutter_renderer renderer(style, old_numbers, new_numbers);
        EXPECT_EQ(renderer.gutter_extent(), c.width);
        EXPECT_EQ(renderer.gutter_extent(), inline_gutter_width(15));
        EXPECT_EQ(renderer.text_inset(), 5);
        const std::vector<std::pair<std::string, double>> expected{
            {"5", c.old_right},  {"5", c.new_right}, // context: both
            {"6", c.old_right},                      // deleted: old only
            {"6", c.new_right},                      // added: new only
            {"10", c.old_right}, {"11", c.new_right}};
        EXPECT_EQ(numbers_drawn(renderer, font, 4), expected);
        // The fixed spaces: before the old column, between the columns, after the new column.
        const auto first = numbers_drawn(renderer, font, 0);
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(first[0].second - 15, 8 * c.scale);
        EXPECT_EQ(first[1].second - 15 - first[0].second, 18 * c.scale);
        EXPECT_EQ(renderer.gutter_extent() - first[1].second, 8 * c.scale);
    }
    inline_gutter_renderer renderer(style, old_numbers, new_numbers);
    numbers_drawn(renderer, font, 1);
    ASSERT_FALSE(font.drawn_texts.empty());
    EXPECT_EQ(font.drawn_texts[0].colour, style.colour);
    EXPECT_EQ(font.drawn_texts[0].at.y, 0) << "drawn at the line's text position";
}

TEST(diff_gutters, a_side_by_side_pane_skips_its_padding_lines) {
    noting_font font;
    diff_gutter_style style;
    style.font = &font;
    style.column_width = 23; // ceil(7.5 x 3 digits)
    for (const double scale : {1.0, 2.0}) {
        gutter_scale_guard guard(scale);
        side_by_side_gutter_renderer renderer(style, {98, -1, -1, 99});
        EXPECT_EQ(renderer.gutter_extent(), 23 + 2 * 8 * scale);
        const double right = 8 * scale + 23;
        const std::vector<std::pair<std::string, double>> expected{{"99", right}, {"100", right}};
        EXPECT_EQ(numbers_drawn(renderer, font, 4), expected);
    }
}

} // namespace
