// Palette-dependent theme values.
#include "ui/resources/theme/compile/theme_live_values.h"

#include "render/color_math.h"
#include "ui/html/color/color_modifier.h"
#include "ui/html/color/css_color.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/theme/theme_palette.h"

#include <cmath>

namespace {

// A name that is not a string gives 0, the same number the compile step treats as "no palette
// entry".
std::int32_t palette_entry_of(const value& name) {
    return name.is_string() ? palette_entry_of_name(name.string_value()) : 0;
}

// Replaces the colour's alpha rather than multiplying it. An alpha that is not a number from 0 to
// 1 leaves the colour as it was; the range test is written negated so that NaN fails it too.
rgba8 with_alpha(rgba8 c, const value& alpha) {
    double a = 0;
    if (!alpha.get_double(a) || !(a >= 0 && a <= 1))
        return c;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 128, or 0x80, which goes into the top byte
    // above the 24 colour bits that are kept.
    const std::uint32_t byte = static_cast<std::uint32_t>(a * 255 + 0.5);
    return {(c.value & 0x00FFFFFF) | (byte << 24)};
}

// Accepts 0 to 100 without a fraction, so 12.5 fails, as does NaN, which is unequal to itself. On
// failure out is untouched.
bool whole_percent(const value& v, double& out) {
    double d = 0;
    if (!v.get_double(d) || d != std::trunc(d) || d < 0 || d > 100)
        return false;
    out = d;
    return true;
}

rgba8 grayed(rgba8 c, const value& percent) {
    double p = 0;
    if (!whole_percent(percent, p))
        return c;
    color hsl = color_to_hsl(color::from_rgba8(c));
    // The converted colour holds saturation in its g channel. The percentage is the share taken
    // away: at 25, a saturation of 0.8 drops to 0.6, and at 100 the colour is fully grey.
    hsl.g -= hsl.g * static_cast<float>(p / 100);
    return hsl_to_color(hsl).to_rgba8();
}

rgba8 blended(rgba8 c, const value::array& elements) {
    // Dropping the name leaves a colour value of its own: [name, r, g, b, weight] becomes [r, g,
    // b, weight], and the six-element form keeps its second element as the first. If that is no
    // colour, the palette colour is returned unblended.
    const value other_value(value::array(elements.begin() + 1, elements.end()));
    rgba8 other;
    if (!value_to_color(other_value, other))
        return c;
    return color_blend_over(color::from_rgba8(c), color::from_rgba8(other)).to_rgba8();
}

// The element count alone picks the adjustment. is_live_palette_array has already limited the
// counts to 2, 3, 5 and 6 and checked for "grayscale" in the three-element form, so nothing is
// tested again here.
rgba8 adjusted(rgba8 c, const value::array& a) {
    switch (a.size()) {
    case 2:
        return with_alpha(c, a[1]);
    case 3:
        return grayed(c, a[2]);
    default:
        return blended(c, a);
    }
}

// Reads the palette entries listed after the text, so the theme records what it depends on.
void read_palette_entries(const compiled_theme& owner, const value::array& argument) {
    // Index 0 is the text, so the entries start at 1. The colours returned are dropped; the calls
    // matter because they let the theme note the dependency.
    for (std::size_t i = 1; i < argument.size(); ++i) {
        std::int32_t entry = 0;
        if (argument[i].get_int(entry))
            owner.palette_color(entry);
    }
}

} // namespace

value live_palette_color(const compiled_theme& owner, const theme_computed_property& entry) {
    const value& written = entry.argument;
    if (written.is_string()) {
        const std::string& text = written.string_value();
        // Cuts off "var(" and ")": "var(--accent)" has 13 characters, so 8 are taken from position
        // 4, giving "--accent". The arithmetic needs at least 5 characters, which
        // theme_variable_reference checked at compile time.
        const std::string_view name = std::string_view(text).substr(4, text.size() - 5);
        return color_to_value(owner.palette_color(palette_entry_of_variable(name)));
    }
    const value::array& a = written.elements();
    // An unset entry stays 0 whatever the adjustment: half of nothing is not half-transparent black.
    const rgba8 base = owner.palette_color(palette_entry_of(a[0]));
    return color_to_value(base.value == 0 ? base : adjusted(base, a));
}

value live_color_expression(const compiled_theme& owner, const theme_computed_property& entry) {
    // Entries are read before anything can fail, so the dependency is noted even when the
    // expression gives no colour this time.
    read_palette_entries(owner, entry.argument.elements());
    // The untyped data must be the declaration that add_color_text got from
    // parse_color_expression; another type here would be undefined behaviour.
    const auto* expression = static_cast<const css_declaration*>(entry.data);
    color c;
    if (!expression || expression->values.size() != 1 ||
        !parse_css_color(expression->values[0], &owner.color_variables(), c))
        return color_to_value(rgba8{});
    return color_to_value(c.to_rgba8());
}

value live_color_modifier(const compiled_theme& owner, const theme_computed_property& entry) {
    const value::array& argument = entry.argument.elements();
    read_palette_entries(owner, argument);
    // Unlike a colour expression, a modifier keeps no parsed form, so its text is parsed again at
    // each application.
    color_modifier modifier;
    if (!modifier.parse(substring(argument[0].string_value()), &owner.color_variables()))
        return value(std::string());
    return value(modifier.to_string());
}
