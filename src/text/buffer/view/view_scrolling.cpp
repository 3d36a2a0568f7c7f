// The scrolling rules of text commands: what counts as visible, and the scroll delta that brings a
// position into view, clamped to the view's scroll limit.
#include "text/buffer/view/view_scrolling.h"

#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The top-left of the caret's line at pos.
vec2 caret_top(TextBufferView& view, int64_t pos) {
    vec2 p = view.text_to_layout(pos);
    p.y -= double(view.settings_record.layout.line_padding_top);
    return p;
}

// Negative and undefined values become 0.
double clamp_axis(double v, double limit) {
    // Written as a negated comparison because NaN fails every comparison and would slip through v
    // <= 0.
    if (!(v > 0))
        return 0;
    return std::min(v, std::max(limit, 0.0));
}

// The signed distance to the nearer edge. For a rectangle from 100 to 500, x = 80 gives -20, x =
// 530 gives 30, and anything between, edges included, gives 0.
double delta_x(const rect& r, double x) {
    if (x < r.x0)
        return x - r.x0;
    if (x > r.x1)
        return x - r.x1;
    return 0;
}

void scroll_by(TextBufferView& view, double dx, double dy, bool animate) {
    const vec2 limit = view.scroll_limit();
    // Deltas are added to target_position, the same origin visible_layout_rect measures from, so
    // the two have to stay in step.
    const vec2 current = view.target_position;
    view.set_viewport_position({clamp_axis(current.x + dx, limit.x), clamp_axis(current.y + dy, limit.y)},
                               animate);
}

double distance(vec2 a, double x, double y) {
    return std::hypot(a.x - x, a.y - y);
}

} // namespace

rect visible_layout_rect(TextBufferView& view, bool keep_context_lines) {
    const view_settings& s = view.settings_record;
    const double line = double(view.line_height());
    rect r;
    r.x0 = view.target_position.x;
    r.y0 = view.target_position.y;
    r.x1 = r.x0 + view.viewport_size.x;
    // One line is taken off the bottom because callers test the top of the caret's line. With a
    // height of 400 and lines of 20, a line starting at 380 would be the last to fit whole.
    r.y1 = r.y0 + view.viewport_size.y - line;
    if (keep_context_lines) {
        const double context = double(uint16_t(s.scroll_context_lines)) * line;
        r.y0 += context;
        r.y1 -= context;
    }
    // Too many context lines for the height turn the rectangle inside out. A span of 200 to 180
    // collapses to 190, and no position then passes the strict test in show_position, so it takes
    // the scrolling branch.
    if (r.y1 < r.y0)
        r.y0 = r.y1 = (r.y0 + r.y1) / 2;
    if (!s.layout.word_wrap && s.layout.base_font)
        r.x1 -= 3 * double(s.layout.base_font->char_width());
    const double zoom = double(view.zoom);
    // The margins above are scaled along with the size. The max keeps a viewport narrower than the
    // three reserved characters from ending left of its start.
    r.x1 = std::max(r.x0, r.x0 + zoom * (r.x1 - r.x0));
    r.y1 = std::max(r.y0, r.y0 + zoom * (r.y1 - r.y0));
    return r;
}

void show_position(TextBufferView& view, int64_t pos, uint32_t flags) {
    // Comes before caret_top, since unfolding can change where pos is laid out.
    view.unfold(make_region(pos, pos));
    const vec2 p = caret_top(view, pos);
    const rect r = visible_layout_rect(view, !(flags & show_flag::ignore_context));
    // Holds only if pos would still be in view at offset 0: for a visible width of 600, x = 500
    // qualifies and x = 700 does not.
    const bool prefer_left = (flags & show_flag::prefer_left) && p.x < r.x1 - r.x0;
    const bool animate = (flags & show_flag::animate) != 0;
    if (r.y0 <= p.y && p.y < r.y1 && r.x0 <= p.x && p.x < r.x1) {
        if (prefer_left)
            view.set_viewport_position({0, view.target_position.y}, animate);
    } else {
        const bool inside_x = r.x0 <= p.x && p.x <= r.x1;
        const double dx = inside_x && prefer_left ? -view.target_position.x : delta_x(r, p.x);
        // With a span of 0 to 380 and the caret at 500, the plain delta is 120. Centring adds 190
        // for a delta of 310, which leaves the caret at 190, the middle.
        const double half = (flags & show_flag::center) ? (r.y1 - r.y0) / 2 : 0;
        double dy = 0;
        if (p.y < r.y0)
            dy = std::floor(p.y - r.y0 - half);
        else if (p.y > r.y1)
            dy = std::floor(p.y - r.y1 + half);
        scroll_by(view, dx, dy, animate);
    }
    view.selection()->check_fields();
}

void center_position(TextBufferView& view, int64_t pos, bool animate) {
    view.unfold(make_region(pos, pos));
    const vec2 p = caret_top(view, pos);
    const rect r = visible_layout_rect(view, true);
    // Unlike show_position, this moves the view even if pos is already visible.
    scroll_by(view, delta_x(r, p.x), std::floor(p.y - r.y0 - (r.y1 - r.y0) / 2), animate);
}

void show_region(TextBufferView& view, const text_region& r, uint32_t flags) {
    show_position(view, r.a, flags);
    if (r.b != r.a)
        show_position(view, r.b, flags);
}

void show_regions(TextBufferView& view, const region_set& regions, uint32_t flags) {
    if (regions.empty())
        return;
    // Context lines count here whatever the flags say; ignore_context takes effect only in
    // show_position.
    const rect r = visible_layout_rect(view, true);
    int64_t nearest = regions[0].b;
    double best = std::numeric_limits<double>::infinity();
    for (const text_region& region : regions.regions) {
        const vec2 p = caret_top(view, region.b);
        if (r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1)
            return;
        // Measures to the top-left and bottom-right corners and takes the smaller. On a tie the
        // earlier region is kept, because the comparison below is strict.
        const double d = std::min(distance(p, r.x0, r.y0), distance(p, r.x1, r.y1));
        if (d < best) {
            best = d;
            nearest = region.b;
        }
    }
    show_position(view, nearest, flags);
}

void show_selection(TextBufferView& view, uint32_t flags) {
    // A copy, so that nothing done to the view while scrolling can alter the set being read.
    const region_set copy = region_set_copy(view.selection()->regions());
    show_regions(view, copy, flags);
}
