// The floating-point colour record of the colour maths, its packed 8-bit form and the HSL conversion.
#pragma once

#include <cstdint>

// A packed colour: bytes red, green, blue, alpha in memory order, so red is the lowest byte of
// the 32-bit word and alpha the highest. Not premultiplied; alpha 255 is opaque. A type of its own
// because pixel words (0xAARRGGBB) are 32-bit too, with the bytes the other way round.
struct rgba8 {
    std::uint32_t value = 0;

    constexpr std::uint32_t red() const { return value & 0xFF; }
    constexpr std::uint32_t green() const { return (value >> 8) & 0xFF; }
    constexpr std::uint32_t blue() const { return (value >> 16) & 0xFF; }
    constexpr std::uint32_t alpha() const { return value >> 24; }

    friend constexpr bool operator==(rgba8, rgba8) = default;
};

// A packed colour 0xAARRGGBB with straight alpha: the form of style records and border styles. A
// type of its own: its bytes run the other way from rgba8's, and unlike a pixel word it is not
// premultiplied. color_to_argb and color_from_argb are the only ways in and out.
struct argb_color {
    std::uint32_t value = 0;

    constexpr std::uint32_t alpha() const { return value >> 24; }
    constexpr std::uint32_t red() const { return (value >> 16) & 0xFF; }
    constexpr std::uint32_t green() const { return (value >> 8) & 0xFF; }
    constexpr std::uint32_t blue() const { return value & 0xFF; }

    friend constexpr bool operator==(argb_color, argb_color) = default;
};

// Four single-precision channels, nominally 0..1 (a = 1 is opaque). Hue-space colours reuse the
// record as (h, s, l, a) and the like, the hue being a fraction of a full turn. Nothing here
// clamps its inputs.
struct color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    // Each channel becomes the integer part of channel * 255 + 0.5 (computed in float), kept to
    // its low 8 bits; the channels are not clamped first.
    rgba8 to_rgba8() const;
    // Each byte divided by 255.
    static color from_rgba8(rgba8 packed);
};

// Four channels packed as color::to_rgba8 packs them, unclamped; callers pass 0..1.
rgba8 rgba8_from_components(float r, float g, float b, float a);

// The bytes of to_rgba8 packed alpha, red, green, blue from the high byte down.
argb_color color_to_argb(color c);
color color_from_argb(argb_color packed);

// (h, s, l, a) with every component 0..1 to RGB; alpha passes through unchanged.
color hsl_to_color(color hsl);
