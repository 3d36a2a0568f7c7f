// Layout tests run at UI scales 1, 1.5 and 2: the headless platform reports the scale as the
// system's device scale, and ui_scale follows it. Rectangles are compared in whole device pixels.
#pragma once

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "platform/pixel_snap.h"
#include "platform/support/platform_test_support.h"

inline constexpr std::array<double, 3> layout_scales{1.0, 1.5, 2.0};

class scaled_layout : public headless_platform {
protected:
    void SetUp() override {}
    void TearDown() override {
        ui_scale = 1;
        headless_platform::TearDown();
    }

    void use_scale(double scale) {
        px_headless_config config;
        config.system_scale = scale;
        start(config);
        ui_scale = scale;
    }
};

// A rectangle in device pixels at a scale; a coordinate off the pixel grid stays visible as a
// fraction in the failure message.
struct device_rect {
    double x0, y0, x1, y1;
    bool operator==(const device_rect&) const = default;
};

inline device_rect to_device(rect r, double scale) {
    const auto d = [scale](double v) {
        const double p = v * scale;
        return std::fabs(p - std::round(p)) < 1e-9 ? std::round(p) : p;
    };
    return {d(r.x0), d(r.y0), d(r.x1), d(r.y1)};
}

inline std::ostream& operator<<(std::ostream& out, const device_rect& r) {
    return out << "(" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << ")";
}

// Layout rectangles in failure messages.
inline void PrintTo(const rect& r, std::ostream* out) {
    *out << "(" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << ")";
}
