#pragma once

namespace geo {
struct point {
    int x = 0;
};
} // namespace geo
