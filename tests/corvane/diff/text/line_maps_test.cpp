// Line maps and line ranges: the file line a display row stands at, the merging of overlapping
// old/new ranges, the names of line ends.
#include "corvane/diff/support/laid_out_text.h"
#include "corvane/diff/text/line_maps.h"
#include "text/buffer/buffer/text_buffer_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The numbers on one side are consecutive around a deleted run, so rows 2 and 3 both come to 12 by
// different routes: row 2 takes 11 from the row above and adds one, row 3 takes 12 straight from
// row 4.
TEST(line_of_row, rows_with_and_without_a_line_and_past_the_end) {
    // New-side numbers of a hunk: two context lines, two deleted lines, one added, one context.
    const std::vector<int32_t> map{10, 11, -1, -1, 12, 13};
    struct row_case {
        int64_t row;
        int64_t line;
        const char* why;
    };
    const row_case cases[] = {
        {0, 10, "a row with a line answers it"},
        {4, 12, "the added line"},
        {2, 12, "a deleted row nearer to the line above: one past it, the insertion point"},
        {3, 12, "a deleted row nearer to the line below: that line"},
        {5, 13, "the last row"},
        {6, 14, "past the end: one more than the last line"},
        {40, 14, "far past the end answers the same"},
        {-3, 10, "before the start counts as the first row"},
    };
    for (const row_case& c : cases)
        EXPECT_EQ(line_of_row(c.row, map), c.line) << c.why << " (row " << c.row << ")";

    const std::vector<int32_t> leading_gap{-1, -1, 7};
    EXPECT_EQ(line_of_row(0, leading_gap), 7) << "no line above: the next one below";
    const std::vector<int32_t> trailing_gap{4, -1, -1, -1};
    EXPECT_EQ(line_of_row(3, trailing_gap), 5) << "no line below: one past the one above";
    // One past the last row adds one to that row's own answer: row 3 stands at 4 + 1 = 5, so row 4
    // answers 6. With no line anywhere the last row counts as 0, which is why the map of two gaps
    // answers 0 and then 1.
    EXPECT_EQ(line_of_row(4, trailing_gap), 6) << "past the end of a map ending without a line";
    const std::vector<int32_t> none{-1, -1};
    EXPECT_EQ(line_of_row(1, none), 0);
    EXPECT_EQ(line_of_row(2, none), 1);
    EXPECT_EQ(line_of_row(0, {}), 1) << "every row is past the end of an empty map";
    EXPECT_EQ(count_value(map, -1), 2);
    EXPECT_EQ(count_value(map, 12), 1);
}

// Only the end of the list is worked on, so a caller merges after each addition. In the repeating
// case {1, 5} joins {5, 6} to make {1, 6}, which takes in {4, 5} and then meets {0, 1} at 1,
// giving {0, 6}. Old and new intervals must both touch: in the gap case the old ones share 2, but
// the new ones stop at 2 and restart at 5.
TEST(merge_line_range_pairs, merges_the_last_pair_back_while_both_intervals_overlap) {
    struct merge_case {
        const char* name;
        std::vector<diff_line_bounds> in;
        std::vector<diff_line_bounds> out;
    };
    const merge_case cases[] = {
        {"touching ends merge (bounds inclusive)", {{0, 2, 0, 3}, {2, 4, 3, 3}}, {{0, 4, 0, 3}}},
        {"a gap on one side keeps both", {{0, 2, 0, 2}, {2, 3, 5, 6}}, {{0, 2, 0, 2}, {2, 3, 5, 6}}},
        {"separate runs stay apart", {{1, 2, 1, 2}, {5, 6, 5, 6}}, {{1, 2, 1, 2}, {5, 6, 5, 6}}},
        {"the merge repeats down the list",
         {{0, 1, 0, 1}, {4, 5, 4, 5}, {5, 6, 5, 6}, {1, 5, 1, 5}},
         {{0, 6, 0, 6}}},
        {"a pair inside the one before it", {{0, 9, 0, 9}, {3, 4, 3, 4}}, {{0, 9, 0, 9}}},
        {"a single pair", {{3, 4, 3, 4}}, {{3, 4, 3, 4}}},
    };
    for (const merge_case& c : cases) {
        std::vector<diff_line_bounds> pairs = c.in;
        merge_line_range_pairs(pairs);
        EXPECT_EQ(pairs, c.out) << c.name;
    }
    std::vector<diff_line_bounds> list;
    append_line_bounds(list, {0, 2, 0, 1});
    append_line_bounds(list, {2, 2, 1, 3});
    append_line_bounds(list, {7, 8, 9, 9});
    EXPECT_EQ(list, (std::vector<diff_line_bounds>{{0, 2, 0, 3}, {7, 8, 9, 9}}));
}

// The lf and cr counts include the characters that belong to CRLF pairs, so a pure CRLF text has
// three equal counts. One extra lone LF or CR, as in 5, 4, 4, makes it mixed. Without any pair the
// name is LF, even with two lone CRs present.
TEST(line_ending_name, names_a_side_by_its_counts) {
    struct name_case {
        uint64_t lf, cr, crlf;
        const char* name;
    };
    const name_case cases[] = {
        {0, 0, 0, "LF"},   {5, 0, 0, "LF"},    {5, 2, 0, "LF"},
        {4, 4, 4, "CRLF"}, {5, 4, 4, "mixed"}, {4, 5, 4, "mixed"},
    };
    for (const name_case& c : cases)
        EXPECT_EQ(line_ending_name(c.lf, c.cr, c.crlf), c.name) << c.lf << " " << c.cr << " " << c.crlf;
    const ostrel::text_stats crlf_file = ostrel::gather_text_stats(substring("a\r\nb\r\n"));
    EXPECT_EQ(line_ending_name(crlf_file), "CRLF");
}

// Row ranges are half open, {1, 2} being row 1 alone. A region's end is exclusive too: {1, 8}
// stops where row 2 begins and gives rows 0 and 1. Position 16 starts the empty row after the last
// newline, so {12, 16} stays within row 3.
TEST(selected_lines, rows_touched_by_the_selection_regions) {
    test_support::laid_out_text text;
    // Rows start at 0, 4, 8, 12, 16.
    SP<TextBufferView> view = text.view_of("aaa\nbbb\nccc\nddd\n");
    struct selection_case {
        const char* name;
        std::vector<text_region> regions;
        std::vector<index_set::range> rows;
    };
    const selection_case cases[] = {
        {"inside one line selects that line", {{5, 6}}, {{1, 2}}},
        {"ending at a line's start leaves that line out", {{1, 8}}, {{0, 2}}},
        {"a region from a line's start to the next", {{4, 8}}, {{1, 2}}},
        {"a bare caret selects nothing", {{6, 6}}, {}},
        {"a reversed region counts the same", {{8, 1}}, {{0, 2}}},
        {"two regions with a gap give two runs", {{0, 2}, {13, 14}}, {{0, 1}, {3, 4}}},
        {"regions in any order, adjacent runs join", {{9, 10}, {0, 5}}, {{0, 3}}},
        {"up to the end of the text", {{12, 16}}, {{3, 4}}},
    };
    for (const selection_case& c : cases) {
        // Overwriting the regions drops the previous case's selection, so one view serves the
        // whole table.
        view->selection()->regions().regions = c.regions;
        EXPECT_EQ(selected_lines(*view).ranges(), c.rows) << c.name;
    }
}

} // namespace
