// Inset and aligned single children.
#include "ui/controls/containers/container_insets.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"

namespace {

// Rounded up to device pixels, unless that alone would push it past what is offered.
double round_up_within(double size, double offered, double scale) {
    const double rounded = std::ceil(size * scale) / scale;
    // At scale 1 a size of 10.2 with 10.3 offered would round to 11, so it becomes 10.3. A size of
    // 12 with 10 offered was too big before rounding and stays 12.
    return rounded > offered && size <= offered ? offered : rounded;
}

vec2 grown(vec2 v, vec2 by) {
    return {v.x + by.x, v.y + by.y};
}

struct axis_span {
    double start;
    double end;
};

axis_span align_axis(uint32_t alignment, uint32_t lead_flag, uint32_t trail_flag, double offset, double child,
                     double length, double lead_margin, double trail_margin, double scale) {
    // The leading flag is tested first, so it wins when both sides are set.
    if (alignment & lead_flag)
        return {offset + lead_margin, offset + lead_margin + child};
    if (alignment & trail_flag)
        return {length - trail_margin + offset - child, length - trail_margin + offset};
    if (alignment & alignment_flags::centre) {
        // The end is snapped from the start already snapped, so both edges land on pixels. Length
        // 100, child 31, offset 0 and scale 2 give 34.5 to 65.5.
        const double start = snap_round((length * 0.5 - child * 0.5 + offset) * scale) / scale;
        return {start, snap_round((start + child) * scale) / scale};
    }
    return {offset + lead_margin, offset + lead_margin + child};
}

} // namespace

measure_result measure_inset(control& child, vec2 offered, rect margin, double snap_scale) {
    const vec2 inner{offered.x - margin.x0 - margin.x1, offered.y - margin.y0 - margin.y1};
    measure_result m = child.measure(inner);
    // Without a scale nothing is rounded and the margins are added as they are.
    if (snap_scale <= 0) {
        const vec2 margins{margin.x0 + margin.x1, margin.y0 + margin.y1};
        return {grown(m.minimum, margins), grown(m.maximum, margins), grown(m.preferred, margins)};
    }
    const rect snapped = snap_rect(snap_scale, margin);
    const vec2 margins{snapped.x0 + snapped.x1, snapped.y0 + snapped.y1};
    // Rounding is checked against the inner size, before the margins go back on. At scale 1, with
    // 100 offered and margins of 10, a child of 79.5 becomes 80 and is reported as 100.
    for (vec2* size : {&m.minimum, &m.maximum, &m.preferred}) {
        size->x = round_up_within(size->x, inner.x, snap_scale) + margins.x;
        size->y = round_up_within(size->y, inner.y, snap_scale) + margins.y;
    }
    return m;
}

rect inset_rect(vec2 size, rect margin, double snap_scale) {
    const rect m = snap_scale > 0 ? snap_rect(snap_scale, margin) : margin;
    // The margins on the far sides are taken off the size: 100 by 40 with margins 8, 4, 8, 4 gives
    // 8, 4, 92, 36.
    return {m.x0, m.y0, size.x - m.x1, size.y - m.y1};
}

vec2 aligned_child_size(const aligned_placement& p, const measure_result& m) {
    // The mode is stored as a plain integer, so a value outside the enumeration can arrive here;
    // it matches no case and reaches the last return.
    switch (aligned_size_mode(p.size_mode)) {
    case aligned_size_mode::minimum:
        return m.minimum;
    case aligned_size_mode::maximum:
        return m.maximum;
    case aligned_size_mode::preferred:
        break;
    }
    return m.preferred;
}

rect aligned_child_rect(const aligned_placement& p, vec2 child_size, vec2 size, rect margin, double scale) {
    const axis_span x = align_axis(p.alignment, alignment_flags::left, alignment_flags::right, p.offset.x,
                                   child_size.x, size.x, margin.x0, margin.x1, scale);
    const axis_span y = align_axis(p.alignment, alignment_flags::top, alignment_flags::bottom, p.offset.y,
                                   child_size.y, size.y, margin.y0, margin.y1, scale);
    // Each edge is clamped by itself, so a child that is too large is cut down and not moved. A
    // left-aligned child of 120 in a width of 100 with margins of 10 spans 10 to 130 and ends up
    // at 10 to 90.
    return {std::max(margin.x0, x.start), std::max(margin.y0, y.start), std::min(size.x - margin.x1, x.end),
            std::min(size.y - margin.y1, y.end)};
}
