// Bringing a stretch into view on one axis.
#include "ui/widgets/scroll/scroll_placement.h"

#include <algorithm>
#include <cmath>

namespace {

double margin_fraction(double a, double b, double c, double d, double step, int32_t mode) {
    switch (mode) {
    case 1:
        return 0.2;
    case 3:
        return 0.5;
    case 2:
        // A far jump gets room around it; a step of a line keeps the view moving by a line.
        if (a > c)
            return a - c > step ? 0.2 : 0;
        return d - b > step ? 0.2 : 0;
    default:
        return 0;
    }
}

} // namespace

double place_on_axis(double a, double b, double c, double d, double step, double size, int32_t mode,
                     bool clamp) {
    const double view = b - a;
    const double length = d - c;
    const double f = margin_fraction(a, b, c, d, step, mode);
    if (a > c) {
        if (view > length)
            return std::min(c, std::max(0.0, c - std::floor((view - length) * f)));
        return c;
    }
    if (a < c && d > b) {
        if (view <= length)
            return c;
        double result = (d - view) + std::floor((view - length) * f);
        if (clamp && result > size - view)
            result = size - view;
        return std::max(result, d - view);
    }
    return a;
}
