// Lengths to pixels and the working record to the computed one.
#include "ui/html/style/style_state.h"

#include <cmath>

namespace zarirevu {

// With a font size of 20 and a root font size of 16, 1.5em gives 30 and 1.5rem gives 24. No
// containing size is known here, so 50% comes back as 50, just as 50px does.
double resolve_length(double font_size, double root_font_size, css_length length) {
    switch (length.unit) {
    case css_unit::em:
        return length.value * font_size;
    case css_unit::rem:
        return length.value * root_font_size;
    // CSS has 96 pixels and 72 points to the inch, so 12pt is 16 pixels.
    case css_unit::pt:
        return length.value * 1.3333333333333333;
    case css_unit::px:
    case css_unit::percent:
        break;
    }
    return length.value;
}

namespace {

// "Not set" stays +infinity whatever the unit, so no 0 × infinity can turn it into NaN.
float offset_pixels(const style_state& state, css_length length) {
    if (std::isinf(length.value) && length.value > 0)
        return computed_style::unset;
    return float(resolve_length(state.font_size, state.root_font_size, length));
}

float pixels(const style_state& state, css_length length) {
    return float(resolve_length(state.font_size, state.root_font_size, length));
}

} // namespace

// Call it after the last declaration: em lengths are multiplied by the font size the state holds
// now, so at size 10 a margin of 2em becomes 20 even if it was declared before the font size. The
// family list is not copied, just the font pointer.
void to_computed_style(const style_state& state, computed_style& out) {
    out.display = state.display;
    out.position = state.position;
    out.background_color = state.background_color;
    out.white_space = state.white_space;
    out.font_weight = state.font_weight;
    out.font_style = state.font_style;
    out.font_size = state.font_size;
    out.text_align = state.text_align;
    out.text_decoration = state.text_decoration;
    out.color = state.color;
    out.list_style_type = state.list_style_type;
    out.top = offset_pixels(state, state.top);
    out.right = offset_pixels(state, state.right);
    out.bottom = offset_pixels(state, state.bottom);
    out.left = offset_pixels(state, state.left);
    out.margin_top = pixels(state, state.margin_top);
    out.margin_right = pixels(state, state.margin_right);
    out.margin_bottom = pixels(state, state.margin_bottom);
    out.margin_left = pixels(state, state.margin_left);
    out.padding_top = pixels(state, state.padding_top);
    out.padding_right = pixels(state, state.padding_right);
    out.padding_bottom = pixels(state, state.padding_bottom);
    out.padding_left = pixels(state, state.padding_left);
    for (int i = 0; i < 4; ++i) {
        out.border_style[i] = state.border_style[i];
        out.border_width[i] = pixels(state, state.border_width[i]);
        // The text colour stands in for an unset border colour here and not earlier, so a color
        // declaration that follows the border's still counts.
        out.border_color[i] = state.border_color[i] == no_color ? state.color : state.border_color[i];
        out.border_radius[i] = pixels(state, state.border_radius[i]);
    }
    out.line_height = pixels(state, state.line_height);
    if (std::isfinite(state.width.value))
        out.width = resolve_length(state.font_size, state.root_font_size, state.width);
    if (std::isfinite(state.height.value))
        out.height = resolve_length(state.font_size, state.root_font_size, state.height);
    out.font = state.font;
}

// What is not listed here, such as colour, font, alignment and line height, keeps its value, so a
// state copied from the parent passes it on. A field added to style_state is inherited too unless
// it is reset here.
void reset_uninherited(style_state& state) {
    state.display = display_inline;
    state.position = 0;
    state.background_color = no_color;
    // Not set, which for an offset differs from 0; margins and padding go back to 0 pixels.
    state.top = state.right = state.bottom = state.left = unset_length;
    state.margin_top = state.margin_right = state.margin_bottom = state.margin_left = css_length{};
    state.padding_top = state.padding_right = state.padding_bottom = state.padding_left = css_length{};
    for (int i = 0; i < 4; ++i) {
        state.border_style[i] = 0;
        state.border_width[i] = css_length{};
        state.border_color[i] = no_color;
        state.border_radius[i] = css_length{};
    }
    state.width = state.height = unset_length;
}

} // namespace zarirevu
