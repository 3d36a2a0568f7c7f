// Where the puck sits in its track, and how far the content moves per pixel of puck travel.
#include <algorithm>

#include "ui/widgets/scroll/scroll_bar_control.h"

namespace {

struct puck_span {
    double start = 0;
    double length = 0;
    double track_length = 0;
    // The content range the puck travels over, overscroll included.
    double range = 0;
};

puck_span puck_span_of(scroll_bar_control& bar) {
    scroll_data_source& source = *bar.data_source();
    const bool vertical = bar.orientation() == 0;
    const auto along = [vertical](vec2 v) { return vertical ? v.y : v.x; };
    const double a = along(source.viewport_size());
    const double b = along(source.content_size());
    const double c = along(source.scroll_offset(true));
    const double m = bar.puck().min_length();
    const double track_length = vertical ? bar.track().height() : bar.track().width();

    double f = b != 0 ? a / b * track_length : 0;
    const double range = b - a;
    // Overscrolling shrinks the puck at the end it is pulled from.
    if (a > 0) {
        if (c < 0)
            f += c / a * f;
        else if (c > range)
            f -= (c - range) / a * f;
    }
    double overscroll = 0;
    if (c > range)
        overscroll = c - range;
    else if (c < 0)
        overscroll = -c;
    puck_span span;
    span.track_length = track_length;
    span.range = std::max(range, 0.0) + overscroll;
    span.length = std::min(track_length, std::max(m, f));
    if (span.range != 0)
        span.start = (track_length - span.length) * std::clamp(c, 0.0, span.range) / span.range;
    return span;
}

} // namespace

void scroll_bar_control::update_puck() {
    const puck_span span = puck_span_of(*this);
    if (orientation_ == 0)
        puck_->set_bounds({0, span.start, track_->width(), span.start + span.length});
    else
        puck_->set_bounds({span.start, 0, span.start + span.length, track_->height()});
}

double scroll_bar_control::puck_travel_ratio() {
    const puck_span span = puck_span_of(*this);
    if (span.track_length == span.length)
        return 0;
    return span.range / (span.track_length - span.length);
}
