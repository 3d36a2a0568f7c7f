// The working record of one element while the cascade writes declarations into it.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"
#include "ui/html/css/css_value.h"
#include "ui/html/dom/computed_style.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace zarirevu {

struct css_length {
    double value = 0;
    css_unit unit = css_unit::px;

    friend bool operator==(const css_length&, const css_length&) = default;
};

constexpr css_length unset_length{std::numeric_limits<double>::infinity(), css_unit::px};

// Fields as in computed_style; lengths keep their units until to_computed_style.
struct style_state {
    static constexpr std::size_t max_families = 20;

    std::int32_t display = display_inline;
    std::int32_t position = 0;
    argb_color background_color = no_color;
    std::int32_t white_space = 0;
    float root_font_size = 16;
    // Preference order; views of the style texts.
    std::vector<substring> font_family;
    std::int32_t font_weight = 0;
    std::int32_t font_style = 0;
    float font_size = 16;
    std::int32_t text_align = 0;
    std::int32_t text_decoration = 0;
    argb_color color{0xFF000000};
    std::int32_t list_style_type = 0;
    css_length top = unset_length;
    css_length right = unset_length;
    css_length bottom = unset_length;
    css_length left = unset_length;
    css_length margin_top;
    css_length margin_right;
    css_length margin_bottom;
    css_length margin_left;
    css_length padding_top;
    css_length padding_right;
    css_length padding_bottom;
    css_length padding_left;
    std::int32_t border_style[4] = {0, 0, 0, 0};
    css_length border_width[4];
    argb_color border_color[4] = {no_color, no_color, no_color, no_color};
    css_length border_radius[4];
    css_length line_height{12, css_unit::px};
    css_length width = unset_length;
    css_length height = unset_length;
    font_face* font = nullptr;
};

// Pixels: em × font size, rem × root font size, pt × 4/3; px and percentages as they are.
double resolve_length(double font_size, double root_font_size, css_length length);
// Writes the state into out; a size that is not set leaves out's width or height as it was.
void to_computed_style(const style_state& state, computed_style& out);
// The non-inherited fields back to their reset values.
void reset_uninherited(style_state& state);

} // namespace zarirevu
