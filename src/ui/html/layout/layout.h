// Laying a styled document out for a width: block formatting, the line builder it hands inline content
// to, and the hit tests over the result.
#pragma once

#include "ui/html/layout/layout_result.h"

#include <cstdint>
#include <vector>

namespace zarirevu {

class document;
class render_node;
struct inline_item;

struct block_extent {
    double width = 0;
    double height = 0;
    double bottom_margin = 0;
};

// The document's root laid out at (0, 0); the result views the document.
layout_result layout_document(document& doc, double available_width);

// One render node at the cursor under an accumulated relative offset. For a block, the cursor's y is
// left at the bottom of its border box. An inline context takes white-space and alignment from
// `container`, the block holding it (none: normal and left).
block_extent layout_block(const render_node& node, document_point& cursor, document_point offset,
                          double available_width, double incoming_margin, layout_result& output,
                          const computed_style* container = nullptr);

// The items of one inline context broken into lines appended to `output`; answers the widest line
// and the sum of the line heights.
document_point layout_inline(const std::vector<inline_item>& items, document_point cursor,
                             document_point offset, double available_width, std::int32_t white_space,
                             std::int32_t text_align, double marker_width, layout_result& output);

// The DOM node under a point: a run of a line, else a paint box; null when neither is there.
const dom_node* node_at_point(const layout_result& result, document_point point);
// A zero-width rectangle at the point's x spanning the last line whose top is at or above the point;
// the point itself when there is none.
document_rect line_span_at(const layout_result& result, document_point point);

} // namespace zarirevu
