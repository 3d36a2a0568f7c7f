// Scrolling a view so that positions are visible: the visible part of the layout, and how far the
// view moves to show or centre a position.
#pragma once

#include "platform/geometry.h"
#include "text/buffer/regions/region_set.h"

#include <cstdint>

class TextBufferView;

namespace show_flag {
// Scroll so that the position ends half a visible height inside, not at the nearest edge.
constexpr uint32_t center = 1;
// Return to horizontal offset 0 when the position's x fits in the visible width.
constexpr uint32_t prefer_left = 2;
constexpr uint32_t animate = 4;
// Ignore "scroll_context_lines" when deciding what is visible.
constexpr uint32_t ignore_context = 8;
} // namespace show_flag

// The rectangle, in layout coordinates, in which a caret's top-left corner counts as visible.
rect visible_layout_rect(TextBufferView& view, bool keep_context_lines);
// Unfolds around pos and scrolls the least that makes it visible.
void show_position(TextBufferView& view, int64_t pos, uint32_t flags);
// Unfolds around pos and scrolls it to the vertical middle.
void center_position(TextBufferView& view, int64_t pos, bool animate);
// a, then b, so that the caret end wins.
void show_region(TextBufferView& view, const text_region& r, uint32_t flags);
// Nothing when one caret is already visible; else shows the one nearest the visible area.
void show_regions(TextBufferView& view, const region_set& regions, uint32_t flags);
void show_selection(TextBufferView& view, uint32_t flags);
