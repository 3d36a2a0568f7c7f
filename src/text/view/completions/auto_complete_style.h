// The look the completion list and its inline preview take from the view: the view's font face,
// size and options, and the text colour of its colour scheme.
#pragma once

#include "core/base/color.h"
#include "platform/fx_font.h"

#include <string>

class settings;

struct auto_complete_style {
    std::string font_face = "Consolas";
    // Pixels.
    float font_size = 13;
    theme_font_options font_options = 0;
    rgba8 colour{0xFF000000};
};

// font_face, font_size (points, clamped to [2, 128]) and font_options of the view's settings;
// defaults without them.
auto_complete_style read_auto_complete_style(const settings* values, rgba8 foreground);
