// Cursor kinds as shapes and names, and overlapping cursor rectangles combined.
#include "platform/state/cursor_shape.h"

#include <algorithm>

namespace {

// Kinds from here up are edge bits.
constexpr int32_t first_edge_kind = 8;

} // namespace

// Edge kinds are bits that may be combined: 8, 16 or both (24) resize sideways, 32, 64 or both
// (96) resize up and down. A mix of the two groups, such as 8 | 32 = 40, falls to the default and
// gives move, as does any other unlisted kind.
cursor_shape cursor_shape_for_kind(int32_t kind) {
    switch (kind) {
    case 0:
        return cursor_shape::arrow;
    case 1:
    case 2:
        return cursor_shape::text;
    case 3:
        return cursor_shape::hand;
    case 8:
    case 16:
    case 24:
        return cursor_shape::resize_sideways;
    case 32:
    case 64:
    case 96:
        return cursor_shape::resize_up_down;
    default:
        return cursor_shape::move;
    }
}

int32_t combine_cursor_kinds(int32_t c, int32_t d) {
    // Plain kinds are not bits, so the larger wins: 1 and 3 give 3, and 3 and 8 give 8.
    if (c < first_edge_kind || d < first_edge_kind)
        return std::max(c, d);
    return c | d;
}

const char* cursor_shape_name(cursor_shape shape) {
    switch (shape) {
    case cursor_shape::arrow:
        return "default";
    case cursor_shape::text:
        return "text";
    case cursor_shape::hand:
        return "pointer";
    case cursor_shape::resize_sideways:
        return "ew-resize";
    case cursor_shape::resize_up_down:
        return "ns-resize";
    case cursor_shape::move:
        return "move";
    }
    // Reached only by a value outside the listed shapes.
    return "default";
}
