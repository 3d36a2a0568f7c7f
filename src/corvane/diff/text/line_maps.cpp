// Line maps and selected line ranges of the diff views.
#include "corvane/diff/text/line_maps.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>

// Translates between display rows, file lines and text selections for the diff views, and keeps
// lists of paired line ranges merged. The functions hold no state; a caller passes in the map,
// view or list to work on. A row without a line of its own is resolved by searching outwards: in
// the map 10, -1, -1, 14, row 1 gives 11 and row 2 gives 14.
int64_t line_of_row(int64_t row, std::span<const int32_t> map) {
    const int64_t size = int64_t(map.size());
    const int64_t past_end = row >= size ? 1 : 0;
    if (size == 0)
        return past_end;
    row = std::clamp<int64_t>(row, 0, size - 1);
    // Nearest first; at equal distance the line below wins (both give the same insertion point
    // when the map numbers its side's lines consecutively).
    for (int64_t step = 0; row + step < size || row - step >= 0; ++step) {
        if (row + step < size && map[size_t(row + step)] != -1)
            return map[size_t(row + step)] + past_end;
        // Step 0 is the row itself, already tested above.
        if (step > 0 && row - step >= 0 && map[size_t(row - step)] != -1)
            return map[size_t(row - step)] + 1 + past_end;
    }
    // Reached when every entry is -1.
    return past_end;
}

int64_t count_value(std::span<const int32_t> values, int32_t value) {
    return int64_t(std::count(values.begin(), values.end(), value));
}

index_set selected_lines(TextBufferView& view) {
    TokenStorage& storage = view.buffer().storage();
    index_set rows;
    for (const text_region& r : view.selection()->regions().regions) {
        if (r.a == r.b)
            continue;
        const int64_t low = std::min(r.a, r.b);
        const int64_t high = std::max(r.a, r.b);
        const int64_t first = storage.row_at(low);
        int64_t last = storage.row_at(high);
        // In "ab\ncd" a selection from 0 to 3 ends where row 1 starts, so only row 0 counts.
        if (last > first && storage.row_start(last) == high)
            --last;
        // The range's end is exclusive, hence the added 1.
        rows.add_range(int32_t(first), int32_t(last + 1));
    }
    return rows;
}

void merge_line_range_pairs(std::vector<diff_line_bounds>& pairs) {
    // Repeats because a grown entry may now overlap the one before it; it stops at the first pair
    // that does not.
    while (pairs.size() >= 2) {
        diff_line_bounds& before = pairs[pairs.size() - 2];
        const diff_line_bounds& last = pairs.back();
        // Bounds 3 to 5 and 5 to 8 overlap, 3 to 5 and 6 to 8 do not.
        const bool first_overlaps =
            last.first_begin <= before.first_end && before.first_begin <= last.first_end;
        const bool second_overlaps =
            last.second_begin <= before.second_end && before.second_begin <= last.second_end;
        if (!first_overlaps || !second_overlaps)
            return;
        before.first_begin = std::min(before.first_begin, last.first_begin);
        before.first_end = std::max(before.first_end, last.first_end);
        before.second_begin = std::min(before.second_begin, last.second_begin);
        before.second_end = std::max(before.second_end, last.second_end);
        // Must come last, since last refers to the element removed here.
        pairs.pop_back();
    }
}

void append_line_bounds(std::vector<diff_line_bounds>& list, const diff_line_bounds& bounds) {
    list.push_back(bounds);
    merge_line_range_pairs(list);
}

std::string_view line_ending_name(uint64_t lf_count, uint64_t cr_count, uint64_t crlf_count) {
    if (crlf_count == 0)
        return "LF";
    // Counts on the LF and CR totals including those inside CR LF pairs: 10, 10, 10 is "CRLF",
    // while 12, 10, 10 has two lone line feeds and is "mixed".
    if (lf_count == cr_count && cr_count == crlf_count)
        return "CRLF";
    return "mixed";
}
