// Block formatting: blocks stacked with collapsed margins, borders and paddings, shrink-to-fit widths,
// and paint boxes for backgrounds and borders; inline content goes to the line builder.
#include "ui/html/layout/layout.h"

#include "ui/html/dom/computed_style.h"
#include "ui/html/dom/document.h"
#include "ui/html/layout/render_tree.h"

#include <algorithm>

namespace zarirevu {

// Lays out a tree of render nodes by recursion. layout_document builds the tree and hands its root
// to layout_block, which sends blocks to layout_block_context and inline contexts to
// layout_inline. A block places its children one under another, feeding the extent each returns
// into the position and collapsed margin of the next, and takes its own height from them unless
// its style sets one. Lines and paint boxes collect in one layout_result passed down by reference,
// where a block's box stands before those of its children.
bool is_transparent(argb_color color) {
    return color.alpha() == 0;
}

bool border_spec::visible() const {
    for (int side = 0; side < 4; ++side)
        if (widths[side] > 0 && colors[side].alpha() != 0)
            return true;
    return false;
}

border_spec border_of(const computed_style& style) {
    border_spec border;
    for (int side = 0; side < 4; ++side) {
        border.styles[side] = style.border_style[side];
        // A side without a style gets width 0 whatever width is declared, so visible() need not
        // look at the style.
        border.widths[side] = style.border_style[side] != 0 ? style.border_width[side] : 0;
        border.colors[side] = style.border_color[side];
    }
    return border;
}

document_point relative_position(const computed_style& s) {
    if (s.position != 1)
        return {};
    // Left wins when both sides are set: left 5 and right 10 give 5, right 10 alone gives -10.
    const double x = s.left != computed_style::unset    ? s.left
                     : s.right != computed_style::unset ? -s.right
                                                        : 0;
    const double y = s.top != computed_style::unset      ? s.top
                     : s.bottom != computed_style::unset ? -s.bottom
                                                         : 0;
    return {x, y};
}

namespace {

block_extent layout_block_context(const block_context& block, document_point& cursor, document_point offset,
                                  double available_width, double incoming_margin, layout_result& output) {
    const computed_style& s = *block.style;
    const document_point relative = relative_position(s);
    offset = {offset.x + relative.x, offset.y + relative.y};
    // The margin above is already part of the position, so only the excess is added: 20 above and
    // 30 here adds 10, 30 above and 20 here adds nothing.
    const double margin_top = std::max(double(s.margin_top) - incoming_margin, 0.0);
    cursor.x += s.margin_left;
    cursor.y += margin_top;
    const float* border = s.border_width;
    // Kept as an index, since children append to the same vector and may move its storage. Pushing
    // the box before them puts it under their boxes in painting order.
    std::size_t box_index = output.boxes.size();
    const bool painted = !is_transparent(s.background_color) || border_of(s).visible();
    if (painted) {
        paint_box box;
        box.box = {offset.x + cursor.x, offset.y + cursor.y, offset.x + cursor.x, offset.y + cursor.y};
        box.background = s.background_color;
        std::copy(std::begin(s.border_radius), std::end(s.border_radius), box.radii);
        box.border = border_of(s);
        box.element = block.element;
        output.boxes.push_back(box);
    }
    cursor.x += border[3] + s.padding_left;
    cursor.y += border[0] + s.padding_top;
    const double content_left = cursor.x;
    const double content_top = cursor.y;
    // A declared width is the content width alone. Otherwise 300 available with margins of 10,
    // borders of 1 and paddings of 5 on both sides leaves 268.
    const double content_width = s.width >= 0
                                     ? s.width
                                     : available_width - (s.margin_left + s.margin_right) -
                                           (border[3] + border[1]) - (s.padding_left + s.padding_right);
    double y = content_top;
    double right_extent = content_left;
    double margin = incoming_margin;
    for (const auto& child : block.children) {
        document_point child_cursor{content_left, y};
        const block_extent extent =
            layout_block(*child, child_cursor, offset, content_width, margin, output, &s);
        y += extent.height;
        right_extent = std::max(right_extent, content_left + extent.width);
        // A child of no height lets the margin above it through, so the block after it still
        // collapses against that margin.
        margin = extent.height == 0 ? std::max(margin, extent.bottom_margin) : extent.bottom_margin;
    }
    if (s.width >= 0)
        right_extent = std::max(right_extent, content_left + s.width);
    const double used_width = right_extent - content_left;
    const double content_height = s.height >= 0 ? s.height : y - content_top;
    const double border_bottom = content_top + content_height + s.padding_bottom + border[2];
    cursor.y = border_bottom;
    // The far corner is known only after the children. An inline block without a declared width
    // shrinks to its content; other blocks fill the content width even when their children are
    // narrower.
    if (painted) {
        const double inner_width =
            s.display == display_inline_block && s.width < 0 ? used_width : content_width;
        paint_box& box = output.boxes[box_index];
        box.box.x1 = offset.x + content_left + s.padding_right + border[1] + inner_width;
        box.box.y1 = offset.y + border_bottom;
    }
    block_extent extent;
    extent.width = s.margin_left + border[3] + s.padding_left + used_width + s.padding_right + border[1] +
                   s.margin_right;
    // Only the uncollapsed part of the top margin counts. The bottom margin is included here,
    // although the cursor stops at the border.
    extent.height = margin_top + border[0] + s.padding_top + content_height + s.padding_bottom + border[2] +
                    s.margin_bottom;
    extent.bottom_margin = s.margin_bottom;
    return extent;
}

} // namespace

block_extent layout_block(const render_node& node, document_point& cursor, document_point offset,
                          double available_width, double incoming_margin, layout_result& output,
                          const computed_style* container) {
    if (const auto* block = dynamic_cast<const block_context*>(&node))
        return layout_block_context(*block, cursor, offset, available_width, incoming_margin, output);
    const auto* context = dynamic_cast<const inline_context*>(&node);
    if (!context)
        return {};
    const document_point size =
        layout_inline(context->items, cursor, offset, available_width, container ? container->white_space : 0,
                      container ? container->text_align : 0, context->marker_width, output);
    cursor.y += size.y;
    // A bottom margin of 0 lets a block after the text keep its full top margin.
    return {size.x, size.y, 0};
}

layout_result layout_document(document& doc, double available_width) {
    layout_result result;
    if (!doc.root())
        return result;
    const std::unique_ptr<block_context> tree = build_block_context(doc, *doc.root());
    document_point cursor;
    const block_extent extent = layout_block(*tree, cursor, {}, available_width, 0, result);
    result.size = {extent.width, extent.height};
    return result;
}

} // namespace zarirevu
