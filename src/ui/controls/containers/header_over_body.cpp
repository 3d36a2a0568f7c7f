// Stacking a header over a body.
#include "ui/controls/containers/header_over_body.h"

#include <algorithm>
#include <cmath>

namespace {

// Splits an area between a header and a body by measuring the header first and giving the body
// what remains. Placement takes the header's height from this helper, which applies the optional
// pixel snapping, and then puts the body below it. The two measuring functions use the header's
// plain preferred height; the stacked one folds the separate sizes into a single result.
double header_height(const header_over_body& layout, control& header, vec2 room) {
    const double preferred = header.measure(room).preferred.y;
    if (!layout.whole_pixels_at)
        return preferred;
    const double scale = *layout.whole_pixels_at;
    // A preferred height of 20.3 at scale 1.5 is 30.45 pixels, which rounds to 30 and gives 20.
    const double snapped = scale > 0 ? std::round(preferred * scale) / scale : preferred;
    return std::min(snapped, room.y);
}

} // namespace

header_body_places place_header_over_body(const header_over_body& layout, control* header, control* body) {
    const rect& a = layout.area;
    // An area turned inside out counts as empty, so neither child is offered a negative size.
    const vec2 room{std::max(0.0, a.x1 - a.x0), std::max(0.0, a.y1 - a.y0)};
    header_body_places places;
    double header_h = 0;
    if (header) {
        header_h = header_height(layout, *header, room);
        places.header = {a.x0, a.y0, a.x0 + room.x, a.y0 + header_h};
    }
    const double top = a.y0 + header_h + layout.spacing;
    // Starts with no height, which is what remains when there is no body.
    places.body = {a.x0, top, a.x0 + room.x, top};
    if (body && layout.body_fills)
        places.body.y1 = a.y1;
    else if (body)
        places.body.y1 = top + body->measure({room.x, std::max(0.0, room.y - header_h)}).preferred.y;
    return places;
}

header_body_sizes measure_header_over_body(control* header, control* body, vec2 room) {
    header_body_sizes sizes;
    if (header)
        sizes.header = header->measure(room);
    if (body)
        sizes.body = body->measure({room.x, std::max(0.0, room.y - sizes.header.preferred.y)});
    // The header must be measured before this point: in a room 100 high, a preferred header of 30
    // leaves the body 70.
    return sizes;
}

measure_result measure_stacked_header_over_body(control* header, control* body, vec2 room) {
    const auto [header_size, body_size] = measure_header_over_body(header, body, room);
    measure_result result;
    // A header preferring 30 over a body with minimum 20 and preferred 50 gives heights of 50 and
    // 80.
    result.minimum = {std::max(header_size.minimum.x, body_size.minimum.x),
                      header_size.preferred.y + body_size.minimum.y};
    result.preferred = {std::max(header_size.preferred.x, body_size.preferred.x),
                        header_size.preferred.y + body_size.preferred.y};
    return result;
}
