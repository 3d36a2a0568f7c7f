// Small operations of the diff views on line maps (the file line of each display row of a hunk)
// and on selected line ranges: where a row stands in the file, the rows a text selection touches,
// merging overlapping old/new line ranges, and the name of a side's line ends.
#pragma once

#include "core/containers/index_set.h"
#include "corvane/operations/commands/diff_selection.h"
#include "ostrel/content/text_stats.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TextBufferView;

// The file line at which a display row stands in a line map (-1 where a row has no line on the
// map's side): the row's own line, else the insertion point of the nearer neighbour (the next line
// below, or one past the nearest line above). A row past the end answers one more than the last
// row's answer; an empty map answers 0 (1 past its end).
int64_t line_of_row(int64_t row, std::span<const int32_t> map);

// How many entries equal value.
int64_t count_value(std::span<const int32_t> values, int32_t value);

// The display rows touched by the view's non-empty selection regions, from the row of a region's
// smaller end to the row of its larger end; a larger end right after a line feed does not count
// the row it starts. Carets select nothing.
index_set selected_lines(TextBufferView& view);

// While the last two entries overlap in both intervals (bounds inclusive), the last is merged into
// the one before it (each interval the union of the two) and removed.
void merge_line_range_pairs(std::vector<diff_line_bounds>& pairs);
// Appends bounds, then merges as merge_line_range_pairs does.
void append_line_bounds(std::vector<diff_line_bounds>& list, const diff_line_bounds& bounds);

// "LF" without CR LF line ends, "CRLF" when every line end is CR LF, otherwise "mixed".
std::string_view line_ending_name(uint64_t lf_count, uint64_t cr_count, uint64_t crlf_count);
inline std::string_view line_ending_name(const ostrel::text_stats& stats) {
    return line_ending_name(stats.lf_count, stats.cr_count, stats.crlf_count);
}
