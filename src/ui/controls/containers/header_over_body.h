// How the containers that show a header row over a body stack the two: the header across the full
// width as high as it prefers, the body below it after a gap, as high as it prefers or filling the
// rest.
#pragma once

#include <optional>

#include "ui/controls/tree/control.h"

struct header_over_body {
    // The room inside the container's margins.
    rect area;
    // Between the header's bottom (the area's top without a header) and the body.
    double spacing = 0;
    // Set: the header is kept within the area and, at a scale above 0, as high as whole device
    // pixels, so the body starts on a pixel edge at every scale.
    std::optional<double> whole_pixels_at;
    // The body takes the rest of the area instead of its preferred height.
    bool body_fills = false;
};

struct header_body_places {
    rect header;
    // Its top is where a body goes even when there is none.
    rect body;
};

// Where header and body go; a null one is not measured and gets an empty rectangle (the body's
// still starts at the body's top).
header_body_places place_header_over_body(const header_over_body& layout, control* header, control* body);

struct header_body_sizes {
    measure_result header;
    measure_result body;
};

// Their measures (empty for a null one) in room, the body offered the height the header leaves.
header_body_sizes measure_header_over_body(control* header, control* body, vec2 room);

// The measure of a container that is nothing but the two stacked with no margin or gap: as wide as
// the wider, as high as both. The header always gets its preferred height (the layout gives it no
// less), so only the body can give up room: the minimum height is the header's preferred height and
// the body's minimum.
measure_result measure_stacked_header_over_body(control* header, control* body, vec2 room);
