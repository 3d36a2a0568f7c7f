// How a list's rows come and go when the views replay a splice of it: the page's models record
// it with each change, the list builders act on it.
#pragma once

#include <cstdint>

enum class row_animation : int32_t {
    none = 0,
    animated = 1,
    // Animated, with inserted runs sliding down from above: history rows laid out again or
    // streamed in at one end.
    slide_down = 2,
};
