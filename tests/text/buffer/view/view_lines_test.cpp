// Line positions and regions of a view, and the leading white space of a line.
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/buffer/view/view_lines.h"

#include <gtest/gtest.h>

namespace {

std::pair<int64_t, int64_t> ab(const text_region& r) {
    return {r.a, r.b};
}

} // namespace

TEST(view_lines, line_regions) {
    // "ab\ncd\n\nef": lines start at 0, 3, 6 and 7.
    view_fixture f(U"ab\ncd\n\nef");
    TextBufferView& v = *f.view;
    using p = std::pair<int64_t, int64_t>;
    // The plain form stops before the newline and the full form takes it in; the last line has no
    // newline, so its full form ends at the text size, 9.
    EXPECT_EQ(ab(view_line(v, 4)), (p{3, 5}));
    EXPECT_EQ(ab(view_full_line(v, 4)), (p{3, 6}));
    EXPECT_EQ(ab(view_full_line(v, 8)), (p{7, 9}));
    // The ends may come reversed: 4 to 1 covers the same two lines as 1 to 4.
    EXPECT_EQ(ab(view_lines(v, make_region(4, 1))), (p{0, 5}));
    EXPECT_EQ(ab(view_full_lines(v, make_region(1, 4))), (p{0, 6}));
    EXPECT_TRUE(view_at_line_start(v, 6));
    EXPECT_FALSE(view_at_line_start(v, 5));
    // A selection of whole lines keeps out the line after it; a caret takes its line.
    EXPECT_EQ(ab(selected_full_lines(v, make_region(0, 3))), (p{0, 3}));
    EXPECT_EQ(ab(selected_full_lines(v, make_region(3, 3))), (p{3, 6}));
    EXPECT_EQ(ab(selected_full_lines(v, make_region(1, 4))), (p{0, 6}));
    // The end at 7 is the start of the last line, so that line is left out, while the blank line
    // at 6 still gives an empty region.
    const region_set lines = selected_line_regions(v, make_region(1, 7));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ab(lines[0]), (p{0, 2}));
    EXPECT_EQ(ab(lines[1]), (p{3, 5}));
    EXPECT_EQ(ab(lines[2]), (p{6, 6}));
    EXPECT_EQ(clamp_position(v, -3), 0);
    EXPECT_EQ(clamp_position(v, 40), 9);

    EXPECT_FALSE(view_has_non_empty_selection(nullptr));
    EXPECT_FALSE(view_has_non_empty_selection(&v));
    // The second region is reversed, so its anchor is its larger end, 5.
    v.selection()->regions() = region_set_from_vector({make_region(0, 0), make_region(5, 3)});
    EXPECT_TRUE(view_has_non_empty_selection(&v));
    EXPECT_EQ(last_selection_anchor(v), 5);
}

TEST(view_lines, indentation) {
    // leading counts characters and width counts columns.
    struct row {
        std::u32string text;
        int32_t tab_size;
        size_t leading;
        int64_t width;
    };
    // A tab runs to the next tab stop: in the third row a space reaches column 1, the tab column 4
    // and the last space 5. A tab size of 0 counts as 1, and white space after the first other
    // character is ignored.
    const std::vector<row> rows = {
        {U"  x", 4, 2, 2}, {U"\tx", 4, 1, 4}, {U" \t x", 4, 3, 5}, {U"\t\t", 3, 2, 6},
        {U"\t", 0, 1, 1},  {U"x  ", 4, 0, 0}, {U"", 4, 0, 0},      {U"   \t", 2, 4, 4},
    };
    for (const row& r : rows) {
        const u32_range text(r.text);
        EXPECT_EQ(leading_whitespace(text).size(), r.leading) << r.text.size();
        EXPECT_EQ(indentation_width(text, r.tab_size), r.width) << r.text.size() << " tab " << r.tab_size;
    }
}
