// Caret movement over a view's selection: by characters, boundary stops, line ends, lines, whole
// lines and pages; jumps to line ends, the text's ends and brackets; line scrolling and column
// carets. None of them changes the text.
#pragma once

#include "text/buffer/regions/region_set.h"
#include "text/buffer/view/boundary_flags.h"

#include <cstdint>
#include <string>

class TextBufferView;

// Drops every region's preferred x and stops typing from merging into the last group.
void forget_preferred_x(TextBufferView& view);
// Stops merging and makes the regions the selection, without scrolling.
void replace_selection(TextBufferView& view, const region_set& regions);
// Shows the regions, stops merging and makes them the selection.
void apply_selection(TextBufferView& view, const region_set& regions);

// pos moved by n lines at the preferred x (-1: pos's own); clamp sends a caret that cannot move
// to the text's start or end.
int64_t vertical_step(TextBufferView& view, int64_t pos, int64_t n, bool clamp, double xpos);

void move_by_characters(TextBufferView& view, bool forward, bool extend);
void move_by_stops(TextBufferView& view, bool forward, bool extend, boundary_flags mask);
void move_by_stops(TextBufferView& view, bool forward, bool extend, boundary_flags mask,
                   const std::u32string& word_separators, const std::u32string& sub_word_separators);
void move_by_line_boundaries(TextBufferView& view, bool forward, bool extend);
// Whether the selection changed.
bool move_by_lines(TextBufferView& view, bool forward, bool extend, bool move_to_limit);
void move_by_whole_lines(TextBufferView& view, bool forward);
void move_by_pages(TextBufferView& view, bool forward, bool extend);
void select_lines(TextBufferView& view, bool forward);
void scroll_lines(TextBufferView& view, double amount);

enum class move_target { bol, hardbol, eol, hardeol, bof, eof, brackets };
void move_to(TextBufferView& view, move_target to, bool extend, bool force_outer);

bool can_move_by_characters(TextBufferView& view, bool forward);
bool move_lines_dry_run(TextBufferView& view, bool forward, bool extend, bool move_to_limit);

// The whole text as one region; no scrolling.
void view_select_all(TextBufferView& view);
// The gaps between the regions; one caret at 0 when none remains.
void view_invert_selection(TextBufferView& view);
