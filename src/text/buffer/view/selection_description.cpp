// Describing a view's selection for the status text.
#include "text/buffer/view/selection_description.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"

#include <algorithm>

// Builds the status text by adding up the sizes of the non-empty regions and counting them, then
// picks the wording from that count. A region may run either way, so its ends are put in order
// first.
std::string selection_description(TextBufferView& view) {
    TextBuffer& buffer = view.buffer();
    int64_t characters = 0;
    int64_t regions = 0;
    int64_t lines = 0;
    for (const text_region& r : view.selection()->regions().regions) {
        const int64_t begin = std::min(r.a, r.b), end = std::max(r.a, r.b);
        if (begin == end)
            continue;
        characters += end - begin;
        ++regions;
        int32_t first_row = 0, last_row = 0, column = 0;
        buffer.row_col(begin, first_row, column);
        buffer.row_col(end, last_row, column);
        // column holds the end's column here, as the second row_col call overwrote the first. From
        // row 2 to row 4 this gives 2 at column 0 and 3 further along. Each region replaces the
        // value, which is read just for a single region.
        lines = last_row - first_row + (column > 0 ? 1 : 0);
    }
    if (characters == 0)
        return {};
    std::string text =
        std::to_string(characters) + (characters == 1 ? " character selected" : " characters selected");
    if (regions > 1)
        return text + " in " + std::to_string(regions) + " regions";
    if (lines > 1)
        return std::to_string(lines) + " lines, " + text;
    return text;
}
