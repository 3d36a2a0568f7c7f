// Commands that edit whole lines around a view's selection: indenting, unindenting, joining,
// duplicating and swapping lines with their neighbours.
#pragma once

#include "core/text/unicode.h"
#include "text/buffer/regions/region_set.h"

#include <map>
#include <string>
#include <vector>

class TextBufferView;
struct atom;

using named_regions = std::map<const atom*, std::vector<text_region>>;

// Inserts text at the start of every non-empty line a selection region touches, each line once; a
// line that starts exactly at a region's larger end is not touched.
void indent_lines(TextBufferView& view, u32_range text);
// Removes a leading tab, or else up to tab_size leading spaces, from every line a region touches.
void unindent_lines(TextBufferView& view);
// Joins each region's lines, and a caret's line with the next one.
void join_lines(TextBufferView& view);
// A copy of each non-empty region after it, or of an empty region's whole line after that line.
void duplicate_lines(TextBufferView& view, const region_set& regions);
void swap_lines_up(TextBufferView& view, const region_set& regions);
void swap_lines_down(TextBufferView& view, const region_set& regions);

// For each selection region, its lines from the start of its smaller end's line to the end of its
// larger end's line, without their line feeds.
region_set selection_lines(TextBufferView& view);
// Removes from every keyed region set of the view's selection the regions lying within range, and
// returns them shifted by offset, by set name.
named_regions take_named_regions(TextBufferView& view, const text_region& range, int64_t offset);
