// Position questions every text command shares: line starts and ends, line regions, the
// selection's anchor, leading white space and indentation columns.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/unicode.h"
#include "text/buffer/regions/region_set.h"

#include <cstdint>
#include <string>

class TextBufferView;

int64_t view_line_start(TextBufferView& view, int64_t pos);
// Before the line's LF.
int64_t view_line_end(TextBufferView& view, int64_t pos);
// Past the line's LF; the text's size on the last line.
int64_t view_full_line_end(TextBufferView& view, int64_t pos);
bool view_at_line_start(TextBufferView& view, int64_t pos);
text_region view_line(TextBufferView& view, int64_t pos);
text_region view_full_line(TextBufferView& view, int64_t pos);
text_region view_lines(TextBufferView& view, const text_region& r);
text_region view_full_lines(TextBufferView& view, const text_region& r);
// As view_full_lines, but whole selected lines do not take in the line after them.
text_region selected_full_lines(TextBufferView& view, const text_region& r);
// selected_full_lines split into one region per line, each without its LF.
region_set selected_line_regions(TextBufferView& view, const text_region& r);
int64_t clamp_position(TextBufferView& view, int64_t pos);
// The anchor of the last selection region; 0 for an empty selection.
int64_t last_selection_anchor(TextBufferView& view);
bool view_has_non_empty_selection(const TextBufferView* view);
// The longest prefix made of spaces and tabs.
u32_range leading_whitespace(u32_range text);
// The column the leading spaces and tabs reach; a tab size of 0 or less counts as 1.
int64_t indentation_width(u32_range text, int32_t tab_size);
