// Colour arithmetic shared by themes, colour schemes, the HTML engine and the renderers: mixing,
// blending, hue spaces, hexadecimal text, luminance and contrast.
#pragma once

#include "core/base/color.h"

#include <cstdint>

// t × c1 + (1 − t) × c2 on all four channels.
color color_lerp(float t, color c1, color c2);
// top over base: rgb = (1 − top.a) base.rgb + top.a top.rgb, alpha stays base's.
color color_blend_over(color base, color top);
// Every channel to the nearest of 256 levels, clamped to 0..1.
void color_quantize8(color& c);
// "#rrggbb", or "#rrggbbaa" when alpha is not exactly 1; channels truncated, not rounded. `out` holds
// at least 10 bytes and is NUL-terminated.
void color_to_hex(color c, char* out);

// Hue spaces reuse the record: (h, s, v, a), (h, s, l, a), (h, w, b, a), hue a fraction of a turn.
color color_to_hsv(color c);
color hsv_to_color(color hsv);
color color_to_hsl(color c);
color color_to_hwb(color c);
color hwb_to_color(color hwb);

// Mixes two hue-space colours, the hue going the short way round; t weighs c1.
color mix_hue_colors(float t, color c1, color c2);
// Circular distance of two hues, 0..0.5.
float hue_distance(float h1, float h2);
// A perceptual difference score of two colours (larger is more different).
float color_difference(color c1, color c2);
color color_scale_brightness(color c, float factor);

// WCAG 2.0 relative luminance, 0..1.
float relative_luminance(color c);
float contrast_ratio(float l1, float l2);
// fg moved toward white (on dark backgrounds) or black until its contrast against bg reaches the
// ratio; fg unchanged when it already does.
color ensure_min_contrast(color fg, color bg, float ratio);

// "#rrggbb", or "#rrggbbaa" when alpha is not 255.
void rgba8_to_hex(rgba8 c, char* out);
// Per byte: floor(c1 × alpha / 256) + floor(c2 × (255 − alpha) / 256).
rgba8 blend_rgba8(std::uint8_t alpha, rgba8 c1, rgba8 c2);
