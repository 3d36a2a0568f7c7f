// The colour formulas; themes are written against their exact results, single precision included.
#include "render/color_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The integer part of 255 × x, kept to 8 bits.
unsigned hex_byte(float x) {
    // The product is taken in single precision before truncation, so 0.5 gives 127.5 and prints as
    // 7f.
    const float scaled = 255.0f * x;
    // Channels far outside 0..1 (or NaN) have no meaningful byte; they print as 00.
    if (!(std::fabs(scaled) < 1e18f))
        return 0;
    // Channels outside 0..1 wrap instead of clamping: 1.5 gives 382 and prints as 7e, -0.01 gives
    // -2 and prints as fe. The signed 64-bit step keeps the conversion defined for every value the
    // test above lets through.
    return static_cast<unsigned>(static_cast<std::int64_t>(scaled)) & 0xFF;
}

float linear_channel(float x) {
    // The threshold stays a double, so x is compared with 0.03928 itself and not with its nearest
    // float. Negative channels take this branch too, which keeps them out of pow.
    if (static_cast<double>(x) <= 0.03928)
        return x / 12.92f;
    return std::pow((x + 0.055f) / 1.055f, 2.4f);
}

} // namespace

color color_lerp(float t, color c1, color c2) {
    return {t * c1.r + (1 - t) * c2.r, t * c1.g + (1 - t) * c2.g, t * c1.b + (1 - t) * c2.b,
            t * c1.a + (1 - t) * c2.a};
}

color color_blend_over(color base, color top) {
    const float keep = 1 - top.a;
    return {keep * base.r + top.a * top.r, keep * base.g + top.a * top.g, keep * base.b + top.a * top.b,
            base.a};
}

void color_quantize8(color& c) {
    // Rounds half up, then clamps: 0.5 becomes floor(128) / 255, about 0.502, and over-range
    // channels end at exactly 0 or 1.
    for (float* channel : {&c.r, &c.g, &c.b, &c.a})
        *channel = std::clamp(std::floor(*channel * 255 + 0.5f) / 255, 0.0f, 1.0f);
}

void color_to_hex(color c, char* out) {
    // Only an exact 1 drops the alpha digits: 0.999 truncates to 254 and prints as fe. The longest
    // text is nine characters plus the NUL, hence the limit of 10.
    if (c.a == 1.0f) {
        std::snprintf(out, 10, "#%02x%02x%02x", hex_byte(c.r), hex_byte(c.g), hex_byte(c.b));
        return;
    }
    std::snprintf(out, 10, "#%02x%02x%02x%02x", hex_byte(c.r), hex_byte(c.g), hex_byte(c.b), hex_byte(c.a));
}

color color_to_hsv(color c) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float s = max == 0 ? 0 : (max - min) / max;
    float h = 0;
    if (max != min) {
        const float d = max - min;
        // The strict comparisons send ties to a later branch, which yields the same hue: yellow
        // gives -1 + 2 = 1, magenta 1 + 4 = 5. Adding 6 when blue exceeds green keeps reddish hues
        // from going negative.
        if (c.r > c.g && c.r > c.b)
            h = (c.g - c.b) / d + (c.b > c.g ? 6 : 0);
        else if (c.g > c.b)
            h = (c.b - c.r) / d + 2;
        else
            h = (c.r - c.g) / d + 4;
        h /= 6;
    }
    return {h, s, max, c.a};
}

color hsv_to_color(color hsv) {
    const float h = hsv.r, s = hsv.g, v = hsv.b;
    const float x = h * 6;
    const int i = static_cast<int>(std::floor(x));
    const float f = x - std::floor(x);
    // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 with s = v = 1
    // gives x = 1.5, sector 1, q = 0.5, hence (0.5, 1, 0).
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // The remainder folds hue 1, which is sector 6, back onto sector 0.
    switch (i % 6) {
    case 0:
        return {v, t, p, hsv.a};
    case 1:
        return {q, v, p, hsv.a};
    case 2:
        return {p, v, t, hsv.a};
    case 3:
        return {p, q, v, hsv.a};
    case 4:
        return {t, p, v, hsv.a};
    case 5:
        return {v, p, q, hsv.a};
    default:
        // A negative hue lands in a negative sector.
        return {0, 0, 0, hsv.a};
    }
}

color color_to_hsl(color c) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float chroma = max - min;
    const float l = (max + min) / 2;
    // Greys leave here, before the divisions by chroma and, for black, by max + min.
    if (chroma == 0)
        return {0, 0, l, c.a};
    // The divisor is the largest chroma possible at this lightness: (1, 0.5, 0.5) has l = 0.75 and
    // chroma 0.5, so s = 0.5 / 0.5 = 1.
    const float s = l > 0.5f ? chroma / (2 - max - min) : chroma / (max + min);
    float h = 0;
    if (c.r == max)
        h = (c.g - c.b) / chroma + (c.b > c.g ? 6 : 0);
    else if (c.g == max)
        h = (c.b - c.r) / chroma + 2;
    else
        h = (c.r - c.g) / chroma + 4;
    return {h / 6, s, l, c.a};
}

color color_to_hwb(color c) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    float h = 0;
    if (max != min) {
        // The smallest channel picks the formula here, not the largest. Pure red has green as its
        // minimum, so its hue is (5 + 1) / 6 = 1 where color_to_hsv gives 0; hwb_to_color accepts
        // both.
        float f = 0, k = 0;
        if (c.r == min)
            f = c.g - c.b, k = 3;
        else if (c.g == min)
            f = c.b - c.r, k = 5;
        else
            f = c.r - c.g, k = 1;
        h = (k - f / (max - min)) / 6;
    }
    return {h, min, 1 - max, c.a};
}

color hwb_to_color(color hwb) {
    float h = hwb.r, w = hwb.g, b = hwb.b;
    // Whiteness and blackness adding up to more than 1 are scaled to sum to 1, which makes v equal
    // w and the result grey.
    if (w + b > 1) {
        const float sum = w + b;
        w /= sum;
        b /= sum;
    }
    const float v = 1 - b;
    const float x = h * 6;
    const int i = static_cast<int>(std::floor(x));
    float f = x - static_cast<float>(i);
    // The middle channel n climbs from w to v in even sectors and descends in odd ones, so the
    // fraction is mirrored for the latter.
    if (i & 1)
        f = 1 - f;
    const float n = w + f * (v - w);
    // There is no remainder here: sector 6, from hue 1, reaches the default with f = 0 and gives
    // the same colour as hue 0.
    switch (i) {
    case 1:
        return {n, v, w, hwb.a};
    case 2:
        return {w, v, n, hwb.a};
    case 3:
        return {w, n, v, hwb.a};
    case 4:
        return {n, w, v, hwb.a};
    case 5:
        return {v, w, n, hwb.a};
    default:
        return {v, n, w, hwb.a};
    }
}

color mix_hue_colors(float t, color c1, color c2) {
    // u is the weight of the higher hue, so it must flip together with the swap below for t to
    // keep weighing c1.
    float high = c1.r, low = c2.r, u = t;
    if (high < low) {
        std::swap(high, low);
        u = 1 - t;
    }
    float hue = 0;
    // Past half a turn, the lower hue is moved up one turn: t = 0.25 with hues 0.9 and 0.1 gives
    // 0.225 + 0.825 = 1.05, wrapped to 0.05. The margin over 0.5 keeps opposite hues on the direct
    // route despite rounding.
    if (high - low > 0.5000001f)
        hue = std::fmod(u * high + (1 - u) * (low + 1), 1.0f);
    else
        hue = low + (high - low) * u;
    return {hue, t * c1.g + (1 - t) * c2.g, t * c1.b + (1 - t) * c2.b, t * c1.a + (1 - t) * c2.a};
}

float hue_distance(float h1, float h2) {
    const float d = std::fabs(h1 - h2);
    if (d > 0.5f)
        return std::fmod(std::min(h1, h2) + 1 - std::max(h1, h2), 1.0f);
    return d;
}

float color_difference(color c1, color c2) {
    const color a = color_to_hsl(c1), b = color_to_hsl(c2);
    float score = 18 * hue_distance(a.r, b.r);
    // The order of the arguments matters: the tests for low saturation here and for extreme
    // lightness below read c2 only.
    if (b.g < 0.1f)
        score += 5;
    else if (std::fabs(a.g - b.g) > 0.5f)
        score += std::fabs(a.g - b.g);
    if (b.b < 0.15f || b.b > 0.85f)
        return score + 5;
    if (std::fabs(a.b - b.b) > 0.3f)
        score += 2 * std::fabs(a.b - b.b);
    return score;
}

color color_scale_brightness(color c, float factor) {
    color hsv = color_to_hsv(c);
    // The b field holds the HSV value, so hue and saturation survive. Nothing clamps the product:
    // 0.8 × 1.5 gives 1.2.
    hsv.b *= factor;
    return hsv_to_color(hsv);
}

float relative_luminance(color c) {
    return 0.2126f * linear_channel(c.r) + 0.7152f * linear_channel(c.g) + 0.0722f * linear_channel(c.b);
}

float contrast_ratio(float l1, float l2) {
    // The 0.05 terms keep the divisor above zero for black; white against black gives 1.05 / 0.05
    // = 21.
    return (std::max(l1, l2) + 0.05f) / (std::min(l1, l2) + 0.05f);
}

color ensure_min_contrast(color fg, color bg, float ratio) {
    const float background = relative_luminance(bg);
    const float initial = contrast_ratio(relative_luminance(fg), background);
    // Written as a negation so that a NaN ratio also returns fg.
    if (!(ratio > initial))
        return fg;
    // Bisects in HWB between fg and the far end, which takes over fg's hue so that mixing leaves
    // the hue alone. Alpha is mixed as well, toward 1.
    color lower = color_to_hwb(fg);
    // White over a dark background, black over a light one.
    color upper = background < 0.5f ? color{lower.r, 1, 0, 1} : color{lower.r, 0, 1, 1};
    color mid = mix_hue_colors(0.5f, lower, upper);
    color out = hwb_to_color(mid);
    // Contrast is measured after quantizing, so the colour returned is the very one that was
    // tested.
    color_quantize8(out);
    float current = contrast_ratio(relative_luminance(out), background);
    float previous = initial;
    for (int step = 0; step < 20; ++step) {
        if (ratio > current)
            lower = mid;
        else if (std::fabs(previous - current) > 0.05f)
            upper = mid;
        else
            break;
        mid = mix_hue_colors(0.5f, lower, upper);
        out = hwb_to_color(mid);
        color_quantize8(out);
        previous = current;
        current = contrast_ratio(relative_luminance(out), background);
    }
    return out;
}

void rgba8_to_hex(rgba8 c, char* out) {
    const unsigned r = c.red(), g = c.green(), b = c.blue(), a = c.alpha();
    if (a == 255) {
        std::snprintf(out, 10, "#%02x%02x%02x", r, g, b);
        return;
    }
    std::snprintf(out, 10, "#%02x%02x%02x%02x", r, g, b, a);
}

rgba8 blend_rgba8(std::uint8_t alpha, rgba8 c1, rgba8 c2) {
    rgba8 result;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t a = c1.value >> shift & 0xFF, b = c2.value >> shift & 0xFF;
        // Each product is truncated on its own and the weights total 255/256, so 255 blended with
        // 255 at alpha 128 gives 127 + 126 = 253.
        const std::uint32_t value = a * alpha / 256 + b * (255u - alpha) / 256;
        result.value |= (value & 0xFF) << shift;
    }
    return result;
}
