// node_at_point and line_span_at over a small laid-out document: runs, gaps between runs, the
// half-open edges of lines and boxes, and points between and outside the lines.
#include "ui/html/dom/html_atoms.h"
#include "ui/html/layout/layout.h"
#include "ui/html/support/layout_support.h"

#include <gtest/gtest.h>

namespace zarirevu {
namespace {

std::string describe(const dom_node* node) {
    if (!node)
        return "(none)";
    if (!node->is_element())
        return "#text in " + static_cast<const element_node*>(node->parent)->tag->text().to_string();
    return static_cast<const element_node*>(node)->tag->text().to_string();
}

// Line 1: "aa" 0..16 (the body's own text), a gap, "bb" 24..40 inside the link; line 2: "cc" 16..32
// high. The paragraph below starts after a 16-high margin: its line is 48..64.
constexpr const char* document_text =
    "<body>aa <a href=x>bb</a><br>cc<p style='margin:16px 0 0'>dd</p></body>";
constexpr const char* host = "body {margin: 0} html {line-height: 16px}";

TEST(layout_hit_test, node_at_point_finds_runs_then_boxes_with_half_open_edges) {
    styled_document styled(document_text, host);
    const layout_result result = layout_document(styled.doc(), 100);
    ASSERT_EQ(result.lines.size(), 3u);
    struct row {
        document_point point;
        const char* node;
    };
    const row rows[] = {
        {{0, 0}, "body"},          {{15.9, 15.9}, "body"}, {{16, 5}, "html"},   {{24, 0}, "#text in a"},
        {{39.9, 8}, "#text in a"}, {{40, 8}, "html"},      {{0, 16}, "body"},   {{16, 20}, "html"},
        {{5, 40}, "html"},         {{5, 48}, "p"},         {{5, 64}, "(none)"}, {{5, -1}, "(none)"},
        {{100, 5}, "(none)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.point.x << "," << r.point.y);
        EXPECT_EQ(describe(node_at_point(result, r.point)), r.node);
    }
}

TEST(layout_hit_test, line_span_covers_the_last_line_starting_at_or_above_the_point) {
    styled_document styled(document_text, host);
    const layout_result result = layout_document(styled.doc(), 100);
    struct row {
        document_point point;
        document_rect span;
    };
    const row rows[] = {
        {{5, 0}, {5, 0, 5, 16}},   {{7, 15.99}, {7, 0, 7, 16}}, {{5, 16}, {5, 16, 5, 32}},
        {{5, 40}, {5, 16, 5, 32}}, {{5, 48}, {5, 48, 5, 64}},   {{300, 500}, {300, 48, 300, 64}},
        {{5, -1}, {5, -1, 5, -1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.point.x << "," << r.point.y);
        const document_rect span = line_span_at(result, r.point);
        EXPECT_EQ(span, r.span) << span.x0 << "," << span.y0 << " " << span.x1 << "," << span.y1;
    }
    EXPECT_EQ(line_span_at(layout_result{}, {3, 4}), (document_rect{3, 4, 3, 4}));
}

} // namespace
} // namespace zarirevu
