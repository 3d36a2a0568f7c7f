// The shared length and viewport helpers of the diff views.
#include "corvane/diff/file/shared_parts.h"

#include "platform/pixel_snap.h"
#include "ui/builders/containers/scroll_lookup.h"

#include <cmath>

// Stores themed lengths in scaled form, compared after scaling, and moves a scroll subscription to
// the source nearest a control, leaving the old source before joining the new one.
bool store_scaled_length(double& field, double length) {
    const double scaled = ui_scaled(length);
    if (scaled == field)
        return false;
    field = scaled;
    return true;
}

void viewport_subscription::follow(control& c, scroll_data_source::subscriber& s) {
    if (source)
        source->unsubscribe(&s);
    // Cleared before subscribing, since the new source may report at once and that report has to
    // survive.
    viewport = no_viewport;
    source = find_scroll_data_source(&c);
    if (source)
        source->subscribe(&s);
}

double round_half_towards_zero(double v) {
    return v >= 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
}
