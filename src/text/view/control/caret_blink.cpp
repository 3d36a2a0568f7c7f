// The caret's blink curve.
#include "text/view/control/caret_blink.h"

#include <cmath>
#include <numbers>

uint8_t caret_alpha(double now, double start, double period, int32_t style) {
    // Time moves in thirtieths of a second, so draws within the same step get the same opacity.
    const double t = std::round(now * 30) / 30;
    if (style == 0 || period <= 0)
        return 255;
    // The smooth styles stay solid a little after the caret moves.
    const double d = t - start - (style == 1 || style == 2 ? 0.25 : 0.0);
    if (d < 0)
        return 255;
    const double f = d / period;
    const double u = f - std::floor(f);
    double level = 0;
    if (style == 3) {
        level = u < 0.5 ? 0 : 1;
    } else {
        // The curve m is 0 at the start of a cycle, 1 at u = 0.5 and falls back to 0. level is how
        // far the caret has faded, so each cycle begins solid.
        const double m = (std::exp(std::sin(u * std::numbers::pi)) - 1) / (std::numbers::e - 1);
        if (style == 1)
            level = m < 0.5 ? m * m : 1 - (1 - m) * (1 - m);
        else
            level = m * m;
    }
    const int a = int(std::floor((1 - level) * 255 + 0.5));
    // Clearing the low four bits turns 254 into 240, while 255 is kept so that a solid caret stays
    // fully opaque.
    return a == 255 ? 255 : uint8_t(a & ~0xF);
}

double caret_next_change(double now, double start, double period, int32_t style) {
    const uint8_t current = caret_alpha(now, start, period, style);
    for (int step = 1; step <= 30; ++step) {
        const double elapsed = step / 30.0;
        if (caret_alpha(now + elapsed, start, period, style) != current)
            return elapsed;
    }
    return 0.1;
}
