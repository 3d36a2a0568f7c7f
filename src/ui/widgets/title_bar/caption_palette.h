// The colours of a title bar's caption and buttons, derived from its text colour the way the caption
// of each desktop generation looks: overlays dark on light bars and light on dark ones, the older
// generations' blue and red buttons, and the faded caption of an inactive window.
#pragma once

#include "core/base/color.h"

// A button's layer colour and opacity in one state.
struct caption_button_look {
    rgba8 color{0};
    double opacity = 0;

    bool operator==(const caption_button_look&) const = default;
};

struct caption_button_colors {
    // Of the opacity animation between the states.
    double transition_speed = 0.5;
    caption_button_look normal;
    caption_button_look hover;
    caption_button_look pressed;

    bool operator==(const caption_button_colors&) const = default;
};

// An icon's tint when its button is idle and while it is hovered or pressed.
struct caption_icon_tints {
    rgba8 normal{0xFFFFFFFF};
    rgba8 hover{0xFFFFFFFF};

    bool operator==(const caption_icon_tints&) const = default;
};

struct caption_palette {
    // The hover and press overlay: opaque black under dark text (a light bar), else opaque white.
    rgba8 overlay{0};
    rgba8 caption{0};
    caption_button_colors menu;
    // The minimise and maximise buttons share theirs.
    caption_button_colors min_max;
    caption_button_colors close;
    caption_icon_tints menu_icon;
    caption_icon_tints min_max_icon;
    caption_icon_tints close_icon;
};

caption_palette make_caption_palette(int generation, rgba8 text_color, bool inactive);
