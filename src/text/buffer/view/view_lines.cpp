// Line and region positions of a view's buffer.
#include "text/buffer/view/view_lines.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"

#include <algorithm>

int64_t view_line_start(TextBufferView& view, int64_t pos) {
    return view.buffer().line_start(pos);
}

int64_t view_line_end(TextBufferView& view, int64_t pos) {
    return view.buffer().line_end(pos);
}

int64_t view_full_line_end(TextBufferView& view, int64_t pos) {
    return view.buffer().full_line_end(pos);
}

bool view_at_line_start(TextBufferView& view, int64_t pos) {
    return view.buffer().at_line_start(pos);
}

text_region view_line(TextBufferView& view, int64_t pos) {
    return make_region(view_line_start(view, pos), view_line_end(view, pos));
}

text_region view_full_line(TextBufferView& view, int64_t pos) {
    return make_region(view_line_start(view, pos), view_full_line_end(view, pos));
}

text_region view_lines(TextBufferView& view, const text_region& r) {
    return make_region(view_line_start(view, region_begin(r)), view_line_end(view, region_end(r)));
}

text_region view_full_lines(TextBufferView& view, const text_region& r) {
    return make_region(view_line_start(view, region_begin(r)), view_full_line_end(view, region_end(r)));
}

// In "ab\ncd\n", selecting 0 to 3 ends just past the first LF. Position 3 already belongs to the
// second line, so view_full_lines would return 0 to 6; this returns 0 to 3. An empty region is
// excluded from the shortcut because a caret at 3 also follows an LF, yet its own line, 3 to 6, is
// wanted.
text_region selected_full_lines(TextBufferView& view, const text_region& r) {
    const int64_t end = region_end(r);
    if (!region_empty(r) && end > 0 && view.buffer().char_at(end - 1) == U'\n')
        return make_region(view_line_start(view, region_begin(r)), end);
    return view_full_lines(view, r);
}

region_set selected_line_regions(TextBufferView& view, const text_region& r) {
    region_set out;
    view.buffer().split_lines(selected_full_lines(view, r), out);
    return out;
}

int64_t clamp_position(TextBufferView& view, int64_t pos) {
    // The size itself is allowed, as a caret may stand after the last character.
    return std::clamp(pos, int64_t(0), view.buffer().size());
}

int64_t last_selection_anchor(TextBufferView& view) {
    const region_set& regions = view.selection()->regions();
    return regions.empty() ? 0 : regions.regions.back().a;
}

// A null view counts as having no selection. Carets, where both ends are equal, are passed over,
// and one region with any extent is enough.
bool view_has_non_empty_selection(const TextBufferView* view) {
    if (!view)
        return false;
    for (const text_region& r : view->selection()->regions().regions)
        if (r.a != r.b)
            return true;
    return false;
}

// The result points into the caller's text, so it lives no longer than that text. Input made up of
// blanks alone is returned whole.
u32_range leading_whitespace(u32_range text) {
    const char32_t* end = text.begin;
    while (end != text.end && (*end == U' ' || *end == U'\t'))
        ++end;
    return u32_range(text.begin, end);
}

int64_t indentation_width(u32_range text, int32_t tab_size) {
    // Keeps the division below from dividing by zero.
    const int64_t tab = tab_size <= 0 ? 1 : tab_size;
    int64_t column = 0;
    for (const char32_t* p = text.begin; p != text.end; ++p) {
        if (*p == U' ')
            ++column;
        else if (*p == U'\t')
            column = (column / tab + 1) * tab;
        else
            break;
    }
    return column;
}
