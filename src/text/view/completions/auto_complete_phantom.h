// The inline preview of a completion: the part of the selected row's trigger not typed yet, dimmed,
// right after the caret.
#pragma once

#include "core/text/fuzzy_match.h"
#include "core/text/substring.h"
#include "platform/fx_font.h"
#include "render/color_math.h"
#include "text/view/phantoms/control_phantom.h"
#include "ui/controls/tree/control.h"

#include <string>

class auto_complete_phantom : public control_phantom {
public:
    std::string text;
    std::string font_face = "Consolas";
    // Pixels.
    float font_size = 13;
    theme_font_options font_options = 0;
    rgba8 color{0xFF000000};
    // The characters the typed text matched.
    rgba8 match_color{0xFF000000};
    match_position_set matches;
    double line_height = 0;

    phantom_size measure(double available_width) override;
    bool refresh() override { return false; }
    SP<control> make_control() override;
    bool wants_full_width() const override { return false; }

private:
    phantom_size size_;
};

// Holds the preview's label one pixel in from its left edge.
class auto_complete_phantom_container_control : public control {
public:
    void on_layout() override;
};
