// Region shapes, restyled runs and region underlines.
#include "text/view/render/region_painting.h"

#include "render/text/canvas.h"
#include "render/text/unicode_font.h"
#include "text/storage/layout/layout_walks.h"
#include "text/storage/model/token_storage.h"
#include "text/storage/tree/chunk.h"
#include "text/view/render/token_renderer.h"

#include <algorithm>
#include <cmath>

namespace {

// A region's ends may come in either order; lo and hi give them in text order.
int64_t lo(const text_region& r) {
    return std::min(r.a, r.b);
}
int64_t hi(const text_region& r) {
    return std::max(r.a, r.b);
}

// Appends p, extending the previous point instead when p continues a vertical or horizontal run.
void append_point(std::vector<vec2>& points, vec2 p) {
    // Keeps the outline free of points in the middle of a straight edge: after (0, 0) and (0, 10),
    // adding (0, 20) moves the second point to (0, 20). Two earlier points on the same line are
    // needed, so a real corner is kept.
    const size_t n = points.size();
    if (n >= 2 && points[n - 1].x == p.x && points[n - 2].x == p.x) {
        points[n - 1].y = p.y;
        return;
    }
    if (n >= 2 && points[n - 1].y == p.y && points[n - 2].y == p.y) {
        points[n - 1].x = p.x;
        return;
    }
    points.push_back(p);
}

// Collects one box per visual line of each region.
class box_collector : public walk_sink {
public:
    // Allocates one list per region, so the region index that the walk reports can be used
    // directly. When scaled, the lists stay empty and only pieces is filled.
    box_collector(size_t count, bool scaled) : boxes(count), scaled_(scaled) {}

    void covered(const line_layout& l, size_t region, int64_t, int64_t, double x, double right) override {
        if (scaled_) {
            pieces.push_back({l.y, x, right, l.line_height});
            return;
        }
        std::vector<region_box>& list = boxes[region];
        // A box at the left edge is moved out to -1, so its left border does not lie on the first
        // column of the text.
        const double left = std::floor(x) == 0 ? -1 : std::floor(x);
        // Further spans on the same visual line only move the right edge, which relies on the walk
        // reporting them from left to right. Spans 0 to 10.2 and 10.2 to 30.5 become one box from
        // -1 to 31. The tolerance absorbs rounding in the line's top.
        if (!list.empty() && std::abs(list.back().top - l.y) < 0.001) {
            list.back().right = std::ceil(right);
            return;
        }
        list.push_back({l.y, left, std::ceil(right)});
    }

    struct piece {
        double top, x, right, height;
    };
    std::vector<std::vector<region_box>> boxes;
    std::vector<piece> pieces;

private:
    bool scaled_;
};

} // namespace

corner_kind corner_kind_of(corner_style style) {
    switch (style) {
    case corner_style::round:
        return corner_kind::rounded;
    case corner_style::cut:
        return corner_kind::bevelled;
    case corner_style::square:
        return corner_kind::sharp;
    }
    return corner_kind::sharp;
}

// Builds one clockwise outline around the stacked boxes: along the top, down the right side, then
// up the left side. h is the height given to each box; a and b are how far the outline moves out
// at the top and sides, and at the bottom.
std::vector<vec2> region_polygon(const std::vector<region_box>& boxes, double h, double a, double b) {
    std::vector<vec2> points;
    if (boxes.empty())
        return points;
    append_point(points, {boxes[0].left - a, boxes[0].top - a});
    append_point(points, {boxes[0].right + a, boxes[0].top - a});
    for (size_t i = 0; i < boxes.size(); ++i) {
        const region_box& box = boxes[i];
        const double bottom = box.top + h;
        if (i + 1 == boxes.size()) {
            append_point(points, {box.right + a, bottom + b});
            break;
        }
        const double next = boxes[i + 1].right;
        // The step between two lines lies where the wider one needs it. With h 20, a 0 and b 1, a
        // box with top 0 and right 50 followed by one with right 80 steps at y 20; followed by one
        // with right 30 it steps at y 21. With equal edges the point falls on the straight side,
        // and append_point merges it.
        if (next > box.right) {
            append_point(points, {box.right + a, bottom - a});
            append_point(points, {next + a, bottom - a});
        } else if (next < box.right) {
            append_point(points, {box.right + a, bottom + b});
            append_point(points, {next + a, bottom + b});
        } else {
            append_point(points, {box.right + a, bottom});
        }
    }
    // Gathered from top to bottom like the right side, then appended in reverse so that the
    // outline keeps its direction.
    std::vector<vec2> left;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const region_box& box = boxes[i];
        const double bottom = box.top + h;
        if (i + 1 == boxes.size()) {
            left.push_back({box.left - a, bottom + b});
            break;
        }
        const double next = boxes[i + 1].left;
        if (next != box.left) {
            left.push_back({box.left - a, bottom - a});
            left.push_back({next - a, bottom - a});
        } else {
            left.push_back({box.left - a, bottom});
        }
    }
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        append_point(points, *it);
    const size_t n = points.size();
    // The closing edge joins the last point to the first. If the last two points share the first
    // one's x, the last lies in the middle of that edge and is dropped.
    if (n >= 3 && points[n - 1].x == points[0].x && points[n - 2].x == points[0].x)
        points.pop_back();
    return points;
}

void draw_regions(TokenRenderer& renderer, Canvas& canvas, const rect& area, text_region visible,
                  const std::vector<text_region>& regions, const scope_style& style, bool outline, bool fill,
                  bool scaled, rgba8 outline_colour, const scheme_globals& globals) {
    // A lone empty region is a plain caret and has no shape to draw.
    if (regions.empty() || (regions.size() == 1 && regions[0].a == regions[0].b))
        return;
    const auto [first, end] = regions_touching(visible, regions);
    if (first >= end)
        return;
    // Only the regions near the view are walked. The collector is sized from this copy, so the
    // walk must be given the same list for its indices to match.
    const std::vector<text_region> touching(regions.begin() + std::ptrdiff_t(first),
                                            regions.begin() + std::ptrdiff_t(end));
    box_collector boxes(touching.size(), scaled);
    layout_band band{area.y0, area.y1, true, &touching, area.x0, area.x1};
    band_walk(renderer.storage(), renderer.layout_index(), band, boxes);
    const rgba8 background = style.background.to_rgba8();
    if (scaled) {
        for (const box_collector::piece& p : boxes.pieces)
            canvas.fill_rect({std::floor(p.x), p.top, std::ceil(p.right) + 1, p.top + p.height}, background);
        return;
    }
    int32_t w = std::min(globals.selection_border_width, 4);
    // Without a usable border width, an outline with no fill would be invisible, so it gets a
    // width of 1; a filled shape goes without a border.
    if (w <= 0)
        w = outline && !fill ? 1 : 0;
    double a = 0, b = 1;
    if (outline && w > 0) {
        // Shares the border width between the two sides: 1 gives a 0 and b 1, 3 gives 1 and 2, 4
        // gives 2 and 2. Without a border the defaults still extend the fill by one pixel at the
        // bottom.
        a = std::floor(w / 2.0);
        b = std::ceil(w / 2.0);
    }
    const double h = renderer.line_height();
    // Limited to half a line, so the corners of a one-line shape cannot overlap.
    const float radius = float(std::min(h / 2, double(globals.selection_corner_radius)));
    for (const std::vector<region_box>& list : boxes.boxes) {
        // A region that got no box in the band yields no points and is skipped.
        const std::vector<vec2> points = region_polygon(list, h, a, b);
        if (points.empty())
            continue;
        canvas.draw_polygon(points.data(), uint32_t(points.size()), fill ? background : rgba8{},
                            outline ? outline_colour : rgba8{}, outline ? float(w) : 0.0f, radius,
                            corner_kind_of(globals.selection_corner_style));
    }
}

// Cuts runs at region edges and calls mark on the parts inside. Both lists must be in position
// order, since they are followed together in one pass. For a run at positions 100 to 110 and a
// region from 103 to 106, the output is [100, 103), the marked [103, 106) and [106, 110).
void split_runs(TokenRenderer& renderer, std::vector<styled_run>& runs,
                const std::vector<text_region>& regions, const std::function<void(styled_run&)>& mark) {
    std::vector<text_region> live;
    for (const text_region& r : regions)
        if (r.a != r.b)
            live.push_back({lo(r), hi(r)});
    if (live.empty() || runs.empty())
        return;
    std::vector<styled_run> out;
    // Each region has two edges, and each edge adds at most one run.
    out.reserve(runs.size() + 2 * live.size());
    size_t next = 0;
    // Where, within the run's piece, a chunk offset lies.
    auto x_at = [&](const styled_run& run, uint32_t offset) {
        const char32_t* chars = run.source->characters();
        // Measured from the start of the piece and not from the previous cut, so rounding does not
        // add up over several cuts.
        return run.x + renderer.measure(chars + run.piece_first, chars + offset);
    };
    for (const styled_run& run : runs) {
        int64_t at = run.position;
        const int64_t run_end = run.end_position();
        // Skips regions that end before this run. One that reaches into the next run is kept, so
        // it can mark parts of several runs.
        while (next < live.size() && live[next].b <= at)
            ++next;
        styled_run rest = run;
        for (size_t i = next; i < live.size() && live[i].a < run_end && at < run_end; ++i) {
            const int64_t from = std::max(live[i].a, at);
            const int64_t to = std::min(live[i].b, run_end);
            if (from >= to)
                continue;
            // Turns text positions into chunk offsets. rest.first and rest.position move together
            // at each cut, which keeps this mapping valid.
            const uint32_t from_offset = rest.first + uint32_t(from - rest.position);
            const uint32_t to_offset = rest.first + uint32_t(to - rest.position);
            if (from > rest.position) {
                styled_run before = rest;
                before.end = from_offset;
                before.part_right = x_at(run, from_offset);
                out.push_back(before);
                rest.first = from_offset;
                rest.part_x = before.part_right;
                rest.position = from;
            }
            styled_run inside = rest;
            inside.end = to_offset;
            // When the region reaches the end of the run, the run's own part_right is kept instead
            // of a newly measured one.
            if (to_offset != run.end)
                inside.part_right = x_at(run, to_offset);
            mark(inside);
            out.push_back(inside);
            rest.first = to_offset;
            rest.part_x = inside.part_right;
            rest.position = to;
            // A later region that overlaps this one is clipped to start here, so the shared text
            // is marked once, by the earlier region.
            at = to;
        }
        // Nothing is left over when the last region reached the run's end.
        if (rest.first < rest.end)
            out.push_back(rest);
    }
    runs = std::move(out);
}

// The runs store the pointer itself, so the style must outlive their use.
void restyle_runs(TokenRenderer& renderer, std::vector<styled_run>& runs,
                  const std::vector<text_region>& regions, const scope_style* style) {
    split_runs(renderer, runs, regions, [&](styled_run& run) { run.style = style; });
}

void draw_underline(Canvas& canvas, double x0, double x1, double y, rgba8 colour, underline_kind kind,
                    bool scaled) {
    // After this test, a kind that is neither plain nor stippled draws as a squiggle, unless the
    // view is scaled.
    if (kind == underline_kind::none)
        return;
    vec2 p0{x0, y}, p1{x1, y};
    if (scaled || kind == underline_kind::underline)
        canvas.draw_line(p0, p1, colour);
    else if (kind == underline_kind::stippled)
        canvas.draw_stippled_line(p0, p1, colour, 1, 1);
    else
        canvas.draw_squiggle(p0, p1, colour);
}

void underline_regions(TokenRenderer& renderer, Canvas& canvas, const rect& area,
                       const std::vector<text_region>& regions, rgba8 colour, underline_kind kind,
                       bool scaled) {
    if (kind == underline_kind::none || regions.empty())
        return;
    struct underliner : walk_sink {
        TokenStorage& storage;
        std::vector<std::pair<vec2, double>> lines;
        double font_height;
        explicit underliner(TokenStorage& s, double h) : storage(s), font_height(h) {}
        void covered(const line_layout& l, size_t, int64_t from, int64_t to, double x,
                     double right) override {
            // A span that holds nothing but the line feed gets no underline, so empty lines inside
            // a region stay bare.
            if (to - from == 1 && storage.char_at(from) == U'\n')
                return;
            lines.push_back({{std::floor(x), std::floor(l.y + l.pad_above + font_height)}, std::ceil(right)});
        }
    };
    // Works on its own ordered copy, so callers may pass regions in any order or direction.
    std::vector<text_region> sorted;
    for (const text_region& r : regions)
        sorted.push_back({lo(r), hi(r)});
    std::sort(sorted.begin(), sorted.end(),
              [](const text_region& x, const text_region& y) { return x.a < y.a; });
    underliner sink(renderer.storage(), renderer.font_line_height());
    band_walk(renderer.storage(), renderer.layout_index(),
              {area.y0, area.y1, true, &sorted, area.x0, area.x1}, sink);
    // Drawn after the walk, one line for each covered span.
    for (const auto& [start, right] : sink.lines)
        draw_underline(canvas, start.x, right, start.y, colour, kind, scaled);
}
