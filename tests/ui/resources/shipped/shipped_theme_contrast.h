// What the contrast tests of the shipped themes share: the WCAG contrast of two resolved colours,
// and the test fonts the themed labels load.
#pragma once

#include "core/base/color.h"
#include "platform/support/xvfb_session.h" // environment_guard

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace resources_test {

// WCAG 2 relative luminance of an opaque colour.
inline double relative_luminance(rgba8 c) {
    const auto linear = [](std::uint32_t byte) {
        const double v = byte / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

inline double contrast_ratio(rgba8 a, rgba8 b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// WCAG's least contrast for text of normal size.
inline constexpr double wcag_text_contrast = 4.5;

// Themed labels load their fonts; the test fonts' configuration, unlike the system's, is read
// without leaving allocations behind for the leak check. Held while a test runs.
class test_fonts {
public:
    test_fonts() { setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1); }

private:
    test_support::environment_guard guard_{{"FONTCONFIG_FILE"}};
};

inline std::string hex(rgba8 c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red(), c.green(), c.blue());
    return text;
}

} // namespace resources_test
