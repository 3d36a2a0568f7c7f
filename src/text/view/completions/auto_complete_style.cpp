// Reading the completion list's look from the view's settings.
#include "text/view/completions/auto_complete_style.h"

#include "render/text/font_options.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Builds the list's look from the given text colour and the view's settings; with null settings
// the style keeps its default face and options, at 10 points.
auto_complete_style read_auto_complete_style(const settings* values, rgba8 foreground) {
    auto_complete_style style;
    style.colour = foreground;
    float points = 10;
    if (values) {
        values->get_string("font_face", style.font_face);
        values->get_float("font_size", points);
        std::vector<substring> words;
        values->get_string_list("font_options", words);
        for (substring word : words)
            style.font_options |= font_option_flag(word);
    }
    points = std::clamp(points, 2.0f, 128.0f);
    // Converts points to pixels at 96 per inch, rounded to the nearest whole pixel: 10 points are
    // 13.33, which gives 13.
    style.font_size = std::floor(points * 96.0f / 72.0f + 0.5f);
    return style;
}
