// The line-by-line alignment of up to four versions of a text (base, left, right, merged): a list
// of stretches that run in parallel, equal stretches between hunks alternating with the hunks.
#pragma once

#include "ui/builders/scrolling/fluid_scroll_handler.h"

#include <array>
#include <cstdint>
#include <vector>

// One stretch: its line count in each text, in the order base, left, right, merged.
struct scroll_segment {
    std::array<int64_t, 4> counts{};
    bool operator==(const scroll_segment&) const = default;
};

using scroll_mapping = std::vector<scroll_segment>;

// Where one hunk lies in each text: its first line and its number of lines.
struct scroll_hunk {
    std::array<int64_t, 4> start{};
    std::array<int64_t, 4> count{};
};

// The stretch before each hunk, the hunk, and the rest of each text after the last hunk: 2h + 1
// segments. line_counts is the number of lines of each text.
scroll_mapping build_scroll_mapping(const std::vector<scroll_hunk>& hunks,
                                    const std::array<int64_t, 4>& line_counts);

// The chunks a pane's fluid scroll handler maps through; a negative count (hunks out of order)
// counts as no lines.
std::vector<fluid_chunk> to_fluid_chunks(const scroll_mapping& mapping);
