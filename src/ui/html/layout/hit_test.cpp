// Hit tests over a layout: the node under a point, and the span of the line at a point.
#include "ui/html/layout/layout.h"

#include "ui/html/dom/dom_node.h"

namespace zarirevu {

const dom_node* node_at_point(const layout_result& result, document_point point) {
    for (auto line = result.lines.rbegin(); line != result.lines.rend(); ++line) {
        if (line->outer.y1 < point.y)
            break;
        if (!line->outer.contains(point))
            continue;
        for (const layout_run& run : line->runs)
            if (run.outer.contains(point))
                return run.node;
    }
    for (auto box = result.boxes.rbegin(); box != result.boxes.rend(); ++box) {
        if (box->box.y1 < point.y)
            break;
        if (box->box.contains(point))
            return box->element;
    }
    return nullptr;
}

document_rect line_span_at(const layout_result& result, document_point point) {
    for (auto line = result.lines.rbegin(); line != result.lines.rend(); ++line)
        if (line->bounds.y0 <= point.y)
            return {point.x, line->bounds.y0, point.x, line->bounds.y1};
    return {point.x, point.y, point.x, point.y};
}

} // namespace zarirevu
