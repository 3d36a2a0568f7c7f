// The UI scale and pixel snapping.
#include "platform/pixel_snap.h"

#include <cmath>

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "platform/registry/window_registry.h"

// Snaps lengths and positions to whole pixels by multiplying by a scale, rounding and dividing
// back, while ui_scaled multiplies by the shared ui_scale that apply_ui_scale_setting changes.
double ui_scale = 1.0;

namespace {

constexpr double half_below = 0.49999999999999978; // 0.5 - 2^-52

} // namespace

// Mirrored around zero: 1.5 gives 1 and -1.5 gives -1, as the sum stays just under 2. For 2.5 the
// sum already rounds to 3 in a double, so the result is 3.
double snap_round(double y) {
    if (y < 0)
        return std::ceil(y - half_below);
    return std::floor(y + half_below);
}

double ui_scaled(double x) {
    return snap_round(x * ui_scale);
}

vec2 snap_point(double scale, vec2 p) {
    return {snap_round(p.x * scale) / scale, snap_round(p.y * scale) / scale};
}

rect snap_rect(double scale, rect r) {
    const vec2 min = snap_point(scale, {r.x0, r.y0});
    const vec2 max = snap_point(scale, {r.x1, r.y1});
    return {min.x, min.y, max.x, max.y};
}

rect snap_rect_outward(double scale, rect r) {
    return {std::floor(r.x0 * scale) / scale, std::floor(r.y0 * scale) / scale,
            std::ceil(r.x1 * scale) / scale, std::ceil(r.y1 * scale) / scale};
}

double snap_value_for_window(const px_window_t* window, double v) {
    const double scale = px_client_scale(window);
    return snap_round(v * scale) / scale;
}

vec2 snap_point_for_window(const px_window_t* window, vec2 p) {
    return snap_point(px_client_scale(window), p);
}

bool apply_ui_scale_setting(double value) {
    assert_main_thread();
    // Negated so that NaN is refused too, leaving ui_scale as it was.
    if (!(value >= 0.1 && value <= 4.0))
        return false;
    const bool changed = std::fabs(value - ui_scale) >= 1e-10;
    ui_scale = value;
    if (changed)
        log_stream() << "UI scale: " << value;
    return true;
}
