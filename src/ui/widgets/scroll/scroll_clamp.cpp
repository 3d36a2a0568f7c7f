// Clamping scroll offsets.
#include "ui/widgets/scroll/scroll_clamp.h"

#include <algorithm>

namespace {

// Works out one axis. With a viewport of 100, content and target of 300, a margin of 20 and
// factors of 1, the strict range is 0 to 200 and the elastic one -80 to 280.
double clamp_axis(double p, double cur, double vp, double cs, double target, double margin, double before,
                  double after, bool keeps, bool elastic) {
    const double hi = std::max(0.0, cs - vp);
    // The smaller of viewport and target counts, so short content cannot be pulled further than
    // its own length less the margin.
    const double room = std::min(vp, target) - margin;
    const double lo_elastic = -before * room;
    const double hi_elastic = hi + after * room;
    double lo = elastic ? lo_elastic : 0.0;
    double high = elastic ? hi_elastic : hi;
    if (cur < lo)
        lo = std::max(lo_elastic, cur);
    // A current offset of 250 against a strict end of 200 raises the limit to 250, while one of
    // 300 raises it only to the elastic end of 280.
    if (keeps && cur > high)
        high = std::min(hi_elastic, cur);
    // The low limit wins when the two cross.
    return std::max(std::min(p, high), lo);
}

} // namespace

vec2 clamp_scroll_offset(const scroll_limits& l, vec2 p, bool elastic) {
    vec2 r{clamp_axis(p.x, l.current.x, l.viewport.x, l.content.x, l.target.x, l.margin.x, l.before.x,
                      l.after.x, l.keeps_overscroll, elastic),
           clamp_axis(p.y, l.current.y, l.viewport.y, l.content.y, l.target.y, l.margin.y, l.before.y,
                      l.after.y, l.keeps_overscroll, elastic)};
    // An axis that does not scroll is forced to 0 last, whatever range was worked out for it
    // above.
    if (!l.horizontal)
        r.x = 0;
    if (!l.vertical)
        r.y = 0;
    return r;
}
