// The resolved, pixel-based style of one element that layout and painting read.
#pragma once

#include "core/base/color.h"

#include <cstdint>
#include <limits>

namespace zarirevu {

class font_face;

// Style colours packed 0xAARRGGBB; this value means "none" (backgrounds) or "the text colour"
// (borders, in the working record).
constexpr argb_color no_color{0x00FFFFFF};

enum style_display : std::int32_t {
    display_inline,
    display_inline_block,
    display_block,
    display_list_item,
    display_none
};

struct computed_style {
    static constexpr float unset = std::numeric_limits<float>::infinity();

    std::int32_t display = display_inline;
    // 0 static, 1 relative.
    std::int32_t position = 0;
    argb_color background_color = no_color;
    // 0 normal, 1 nowrap.
    std::int32_t white_space = 0;
    // 0 normal, 1 bold.
    std::int32_t font_weight = 0;
    // 0 normal, 1 italic.
    std::int32_t font_style = 0;
    float font_size = 16;
    // 0 left, 1 right, 2 center.
    std::int32_t text_align = 0;
    // 0 none, 1 underline.
    std::int32_t text_decoration = 0;
    argb_color color{0xFF000000};
    // 0 disc, 1 circle, 2 square.
    std::int32_t list_style_type = 0;
    // +infinity: not set.
    float top = unset;
    float right = unset;
    float bottom = unset;
    float left = unset;
    float margin_top = 0;
    float margin_right = 0;
    float margin_bottom = 0;
    float margin_left = 0;
    float padding_top = 0;
    float padding_right = 0;
    float padding_bottom = 0;
    float padding_left = 0;
    // Top, right, bottom, left; style 0 none, 1 solid.
    std::int32_t border_style[4] = {0, 0, 0, 0};
    float border_width[4] = {0, 0, 0, 0};
    argb_color border_color[4] = {no_color, no_color, no_color, no_color};
    // Top-left, top-right, bottom-right, bottom-left.
    float border_radius[4] = {0, 0, 0, 0};
    float line_height = 12;
    // −1: auto.
    double width = -1;
    double height = -1;
    font_face* font = nullptr;
};

} // namespace zarirevu
