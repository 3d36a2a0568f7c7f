// Packing a floating-point colour into bytes and back, and HSL to RGB.
#include "core/base/color.h"

#include <cmath>

namespace {

// Integer part of x * 255 + 0.5 in float, low 8 bits. Values that do not fit an int32 (which only
// nonsense channels produce) give 0 rather than an undefined conversion.
std::uint32_t channel_byte(float x) {
    const float scaled = x * 255.0f + 0.5f;
    if (!(std::fabs(scaled) < 2147483520.0f))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFu;
}

// The single-precision constants are part of the result: themes are written against them.
constexpr float one_third = 1.0f / 3.0f;
constexpr float one_sixth = 1.0f / 6.0f;
constexpr float two_thirds = 2.0f / 3.0f;

float hue_channel(float p, float q, float t) {
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < one_sixth)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < two_thirds)
        return p + (q - p) * (two_thirds - t) * 6;
    return p;
}

} // namespace

rgba8 color::to_rgba8() const {
    return {channel_byte(r) | channel_byte(g) << 8 | channel_byte(b) << 16 | channel_byte(a) << 24};
}

rgba8 rgba8_from_components(float r, float g, float b, float a) {
    return color{r, g, b, a}.to_rgba8();
}

color color::from_rgba8(rgba8 packed) {
    return {float(packed.red()) / 255, float(packed.green()) / 255, float(packed.blue()) / 255,
            float(packed.alpha()) / 255};
}

argb_color color_to_argb(color c) {
    const rgba8 bytes = c.to_rgba8();
    return {bytes.alpha() << 24 | bytes.red() << 16 | bytes.green() << 8 | bytes.blue()};
}

color color_from_argb(argb_color packed) {
    // Swapping red and blue turns 0xAARRGGBB into the rgba8 word 0xAABBGGRR.
    const std::uint32_t v = packed.value;
    return color::from_rgba8({(v & 0xFF00FF00u) | (v >> 16 & 0xFF) | (v & 0xFF) << 16});
}

color hsl_to_color(color hsl) {
    const float h = hsl.r, s = hsl.g, l = hsl.b;
    if (s == 0)
        return {l, l, l, hsl.a};
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    return {hue_channel(p, q, h + one_third), hue_channel(p, q, h), hue_channel(p, q, h - one_third), hsl.a};
}
