// What layout makes of a styled document: lines of positioned runs, paint boxes and the document's
// size, in document units with y growing downwards. It views the document's styles, nodes and text.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"
#include "platform/geometry.h"

#include <cstdint>
#include <vector>

namespace zarirevu {

class dom_node;
class element_node;
struct computed_style;

// The border of a style as painted; sides in the order top, right, bottom, left. A side whose style
// is none has width 0.
struct border_spec {
    std::int32_t styles[4] = {0, 0, 0, 0};
    float widths[4] = {0, 0, 0, 0};
    argb_color colors[4];

    bool visible() const;
};

border_spec border_of(const computed_style& style);
bool is_transparent(argb_color color);
// The shift of a relatively positioned element: left, else minus right; top, else minus bottom.
vec2 relative_position(const computed_style& style);

struct layout_run {
    rect box;
    // While a line is built: the insets (minus the left one, minus padding-top, the right one,
    // padding-bottom). Once the line is finished: the box grown by them.
    rect outer;
    const computed_style* style = nullptr;
    // Empty for images and the contents of inline blocks.
    substring text;
    const dom_node* node = nullptr;
    // Vertical offset from the relative position of the enclosing elements.
    double raise = 0;
};

struct layout_line {
    // Union of the runs' boxes; y0 is the line's top and y1 its bottom.
    rect bounds;
    rect outer;
    double baseline = 0;
    std::vector<layout_run> runs;
};

struct paint_box {
    rect box;
    argb_color background;
    // Top-left, top-right, bottom-right, bottom-left.
    float radii[4] = {0, 0, 0, 0};
    border_spec border;
    const element_node* element = nullptr;
};

struct layout_result {
    std::vector<layout_line> lines;
    // In painting order.
    std::vector<paint_box> boxes;
    // Width and height of the document's margin box.
    vec2 size;
};

} // namespace zarirevu
