// Rows and columns: measuring, sharing spare length among expanding children, and placing children
// across the axis.
#include "ui/controls/containers/linear_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Reads and builds geometry in (main, cross) terms for either orientation.
struct axes {
    bool row;

    double main(vec2 v) const { return row ? v.x : v.y; }
    double cross(vec2 v) const { return row ? v.y : v.x; }
    vec2 point(double main, double cross) const { return row ? vec2{main, cross} : vec2{cross, main}; }
    rect span(double main0, double cross0, double main1, double cross1) const {
        return row ? rect{main0, cross0, main1, cross1} : rect{cross0, main0, cross1, main1};
    }
    double main_lead(const rect& m) const { return row ? m.x0 : m.y0; }
    double main_trail(const rect& m) const { return row ? m.x1 : m.y1; }
    double cross_lead(const rect& m) const { return row ? m.y0 : m.x0; }
    double cross_trail(const rect& m) const { return row ? m.y1 : m.x1; }
};

// A child's wanted length on an axis: the larger of its minimum and preferred.
double wanted(const axes& a, const measure_result& m, bool main) {
    return main ? std::max(a.main(m.minimum), a.main(m.preferred))
                : std::max(a.cross(m.minimum), a.cross(m.preferred));
}

// What the children see: the inner size, the running position and what is left of the main length.
struct placement {
    axes a;
    double inner_cross;
    double cross_lead;
    double remaining;
};

// A child that does not fit gets what is left, never a negative length.
double clipped_main(const placement& p, const measure_result& m) {
    return std::max(0.0, std::min(p.remaining, wanted(p.a, m, true)));
}

struct cross_span {
    double start;
    double end;
};

// Every child spans the inner cross length, from the leading margin, unless it is centred and
// shorter than that length.
cross_span place_across(const placement& p, const measure_result& m, bool centred) {
    const double length = wanted(p.a, m, false);
    if (centred && p.inner_cross > length) {
        const double start = std::floor((p.inner_cross - length) * 0.5) + p.cross_lead;
        return {start, start + length};
    }
    return {p.cross_lead, p.inner_cross + p.cross_lead};
}

} // namespace

bool expands_child(const linear_layout_settings& s, size_t i) {
    return (s.expand_children >> (i % 32)) & 1u;
}

bool centres_child(const linear_layout_settings& s, size_t i) {
    return (s.centred_children >> std::min<size_t>(i, 31)) & 1u;
}

vec2 measure_linear(const linear_layout_settings& s, std::span<const SP<control>> children, vec2 offered) {
    const axes a{s.row};
    const double cross_margins = a.cross_lead(s.margin) + a.cross_trail(s.margin);
    const double inner_cross = a.cross(offered) - cross_margins;
    double main = a.main_lead(s.margin) + a.main_trail(s.margin);
    double remaining = a.main(offered) - main;
    double tallest = 0;
    size_t empty = 0;
    for (const SP<control>& child : children) {
        const measure_result m = child->measure(a.point(remaining, inner_cross));
        const double length = wanted(a, m, true);
        tallest = std::max(tallest, wanted(a, m, false));
        if (length == 0)
            ++empty;
        else
            remaining -= length + s.spacing;
        main += length;
    }
    if (empty < children.size())
        main += s.spacing * double(children.size() - 1 - empty);
    // An unbounded offer cannot be claimed: the container is then as wide as its widest child.
    const bool claims_offer = s.fill_cross && std::isfinite(inner_cross);
    const double cross = cross_margins + (claims_offer ? inner_cross : tallest);
    return a.point(main, cross);
}

void layout_linear(const linear_layout_settings& s, std::span<const SP<control>> children, vec2 size) {
    const axes a{s.row};
    const double inner_main = a.main(size) - a.main_lead(s.margin) - a.main_trail(s.margin);
    placement p{a, a.cross(size) - a.cross_lead(s.margin) - a.cross_trail(s.margin), a.cross_lead(s.margin),
                inner_main};

    double share = 0;
    if (s.expand_children != 0) {
        double total = 0;
        size_t empty = 0;
        size_t expanding = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            if (expands_child(s, i)) {
                ++expanding;
                p.remaining -= s.spacing;
                continue;
            }
            const double length = clipped_main(p, children[i]->measure(a.point(p.remaining, p.inner_cross)));
            if (length == 0) {
                ++empty;
                continue;
            }
            total += length;
            p.remaining -= length + s.spacing;
        }
        const double used = a.main_lead(s.margin) + a.main_trail(s.margin) + total +
                            s.spacing * (double(children.size()) - 1 - double(empty));
        if (expanding > 0)
            share = std::max(a.main(size) - used, 0.0) / double(expanding);
    }

    // Without expanding children a centred child is centred only when the children do not fill the
    // cross length; with them, always.
    const bool centring = s.expand_children != 0 || !s.fill_cross;
    double position = a.main_lead(s.margin);
    p.remaining = inner_main;
    for (size_t i = 0; i < children.size(); ++i) {
        const measure_result m = children[i]->measure(a.point(p.remaining, p.inner_cross));
        const double length = s.expand_children != 0 && expands_child(s, i) ? share : clipped_main(p, m);
        const cross_span across = place_across(p, m, centring && centres_child(s, i));
        children[i]->set_bounds(a.span(position, across.start, position + length, across.end));
        if (length != 0) {
            position += length + s.spacing;
            p.remaining -= length + s.spacing;
        }
    }
}
