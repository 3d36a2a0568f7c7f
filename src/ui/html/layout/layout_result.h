// What layout makes of a styled document: lines of positioned runs, paint boxes and the document's
// size, in document units with y growing downwards. It views the document's styles, nodes and text.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"

#include <cstdint>
#include <vector>

namespace zarirevu {

// Points and rectangles in document units (CSS pixels before the UI scale), y growing downwards.
struct document_point {
    double x = 0;
    double y = 0;

    friend bool operator==(const document_point&, const document_point&) = default;
};

// Min corner (x0, y0), max corner (x1, y1).
struct document_rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    friend bool operator==(const document_rect&, const document_rect&) = default;
    // Minimum edges inside, maximum edges outside.
    bool contains(document_point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
};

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
document_point relative_position(const computed_style& style);

struct layout_run {
    document_rect box;
    // While a line is built: the insets (minus the left one, minus padding-top, the right one,
    // padding-bottom). Once the line is finished: the box grown by them.
    document_rect outer;
    const computed_style* style = nullptr;
    // Empty for images and the contents of inline blocks.
    substring text;
    const dom_node* node = nullptr;
    // Vertical offset from the relative position of the enclosing elements.
    double raise = 0;
};

struct layout_line {
    // Union of the runs' boxes; y0 is the line's top and y1 its bottom.
    document_rect bounds;
    document_rect outer;
    double baseline = 0;
    std::vector<layout_run> runs;
};

struct paint_box {
    document_rect box;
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
    document_point size;
};

} // namespace zarirevu
