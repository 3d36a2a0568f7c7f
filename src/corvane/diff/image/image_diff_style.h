// The page's choice of how a changed image is compared: side by side or as an onion skin, and the
// opacity of the new image over the old one.
#pragma once

#include "corvane/browse/model/image_diff_table.h"

#include <cstdint>

struct image_diff_style {
    image_diff_mode mode = image_diff_side_by_side;
    double onion_opacity = 0.5; // 0 to 1

    bool operator==(const image_diff_style&) const = default;
};
