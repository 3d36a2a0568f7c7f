// A stretch of text between two code-point positions, the unit every edit and selection speaks.
#pragma once

#include <cstdint>

// a is the anchor (where the region was started), b the caret (the end that moves); either may be
// the smaller. xpos is the caret's preferred horizontal layout position, -1 when unset.
struct text_region {
    int64_t a = 0;
    int64_t b = 0;
    double xpos = -1.0;
};
