// Caption colours by generation.
#include "ui/widgets/title_bar/caption_palette.h"

#include <cstdint>

#include "render/color_math.h"
#include "ui/widgets/title_bar/caption_metrics.h"

namespace {

constexpr rgba8 opaque_black{0xFF000000};
constexpr rgba8 opaque_white{0xFFFFFFFF};

// Red sits in the lowest byte and alpha in the highest, so rgb(45, 115, 163) is 0xFFA3732D.
constexpr rgba8 rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return {r | g << 8 | b << 16 | 0xFF000000u};
}

constexpr rgba8 with_alpha(rgba8 c, std::uint32_t alpha) {
    return {(c.value & 0x00FFFFFF) | alpha << 24};
}

// The newer generations fade a hover and press overlay in and out.
caption_button_colors overlay_colors(rgba8 overlay) {
    // The colour is the same in all three states, so a transition changes the opacity alone.
    return {0.5, {overlay, 0}, {overlay, 0.1}, {overlay, 0.2}};
}

caption_button_colors min_max_colors(int generation, rgba8 overlay) {
    // The idle layer has opacity 1 and carries its faintness in the colour's alpha instead, 0x1A
    // of 0xFF or about a tenth.
    if (generation < 8)
        return {5, {with_alpha(overlay, 0x1A), 1}, {rgb(45, 115, 163), 1}, {rgb(32, 59, 82), 1}};
    if (generation < 10)
        return {5, {overlay, 0}, {rgb(54, 101, 179), 1}, {rgb(61, 96, 153), 1}};
    return overlay_colors(overlay);
}

caption_button_colors close_colors(int generation, rgba8 overlay, bool inactive) {
    if (generation < 8) {
        const rgba8 normal = inactive ? with_alpha(overlay, 0x1A) : rgb(184, 67, 44);
        return {5, {normal, 1}, {rgb(210, 35, 2), 1}, {rgb(133, 24, 0), 1}};
    }
    if (generation < 10) {
        const rgba8 normal = inactive ? with_alpha(overlay, 0x33) : rgb(199, 80, 80);
        return {5, {normal, 1}, {rgb(224, 67, 67), 1}, {rgb(153, 61, 61), 1}};
    }
    // Idle uses the hover red at opacity 0, so the fade in does not pass through another hue.
    const rgba8 red = rgb(232, 17, 35);
    return {5, {red, 0}, {red, 1}, {rgb(177, 49, 58), 1}};
}

} // namespace

caption_palette make_caption_palette(int generation, rgba8 text_color, bool inactive) {
    caption_palette p;
    // The third HSV component is the value, the largest channel, so fully saturated blue text
    // counts as light and gets a white overlay.
    const float value = color_to_hsv(color::from_rgba8(text_color)).b;
    p.overlay = value < 0.5f ? opaque_black : opaque_white;
    const bool flat = flat_caption_generation(generation);
    p.caption = flat && inactive ? with_alpha(text_color, 0x80) : text_color;
    p.menu = overlay_colors(p.overlay);
    p.min_max = min_max_colors(generation, p.overlay);
    p.close = close_colors(generation, p.overlay, inactive);
    p.menu_icon = {p.caption, text_color};
    if (flat) {
        const rgba8 normal = with_alpha(p.overlay, inactive ? 0x80 : 0xFF);
        p.min_max_icon = {normal, p.overlay};
        p.close_icon = {normal, opaque_white};
    } else {
        p.min_max_icon = {p.overlay, opaque_white};
        // An inactive close button has only a faint overlay fill, so its icon takes the overlay
        // colour; on the red of an active one it is white.
        p.close_icon = {inactive ? p.overlay : opaque_white, opaque_white};
    }
    return p;
}
