// Colour values: the plain CSS forms, var() references and color() adjusters.
#include "ui/html/color/css_color.h"

#include "core/codec/hex_digit.h"
#include "render/color_math.h"
#include "ui/html/color/css_named_colors.h"

#include <algorithm>
#include <string>

namespace {

// A colour that pulls in the same variable through several adjusters doubles its work with every level;
// past this many nested colours in one parse the colour fails rather than taking minutes.
constexpr int max_colors_per_parse = 4096;

// State of one top-level parse, passed by reference through every nested colour. depth falls again
// as calls return, while colors_parsed only grows, so the first bounds nesting and the second
// bounds total work.
struct color_context {
    const css_variable_table* variables;
    int depth = 0;
    int colors_parsed = 0;
};

// Declared early because var(), color(), blends and contrast backgrounds all come back to it.
bool parse_color(const css_value& value, color_context& context, color& out);

bool is_one_component(const css_value_list& argument) {
    return argument.size() == 1;
}

// A number or length (its unit ignored) within [low, high].
bool number_in(const css_value_list& argument, double low, double high, double& out) {
    if (!is_one_component(argument))
        return false;
    const css_value& v = argument[0];
    // Negating the range test makes a NaN fail as well. Values out of range are refused, not
    // clamped.
    if (!v.is_one_of(css_value_kind::number | css_value_kind::length) ||
        !(v.number >= low && v.number <= high))
        return false;
    out = v.number;
    return true;
}

// Gives the number as written, 50 for 50%; callers divide by 100.
bool percentage_in(const css_value_list& argument, double low, double high, double& out) {
    if (!is_one_component(argument) || !argument[0].is_percentage())
        return false;
    const double n = argument[0].number;
    if (!(n >= low && n <= high))
        return false;
    out = n;
    return true;
}

bool is_keyword(const css_value& v, const char* word) {
    return v.kind == css_value_kind::keyword && v.text == substring(word);
}

// The name fixes the argument count: rgb takes exactly three, rgba exactly four. rgb(255, 128, 0)
// becomes 1, 0.502, 0 with alpha 1.
bool parse_rgb(const css_value& f, color& out) {
    const auto& args = f.arguments;
    const bool with_alpha = f.name == substring("rgba");
    if (args.size() != (with_alpha ? 4u : 3u))
        return false;
    double r, g, b, a = 1;
    if (!number_in(args[0], 0, 255, r) || !number_in(args[1], 0, 255, g) || !number_in(args[2], 0, 255, b))
        return false;
    if (with_alpha && !number_in(args[3], 0, 1, a))
        return false;
    out = {float(r / 255), float(g / 255), float(b / 255), float(a)};
    return true;
}

// Saturation and lightness must carry a percent sign, while the hue is a number or length from 0
// to 360. The hue is scaled to 0..1 for the conversion, so 120 becomes 0.333.
bool parse_hsl(const css_value& f, color& out) {
    const auto& args = f.arguments;
    const bool with_alpha = f.name == substring("hsla");
    if (args.size() != (with_alpha ? 4u : 3u))
        return false;
    double h, s, l, a = 1;
    if (!number_in(args[0], 0, 360, h) || !percentage_in(args[1], 0, 100, s) ||
        !percentage_in(args[2], 0, 100, l))
        return false;
    if (with_alpha && !number_in(args[3], 0, 1, a))
        return false;
    out = hsl_to_color({float(h / 360), float(s / 100), float(l / 100), float(a)});
    return true;
}

// Unlike rgb and hsl, one name covers both forms, and the fourth argument is an optional alpha.
bool parse_hwb(const css_value& f, color& out) {
    const auto& args = f.arguments;
    if (args.size() != 3 && args.size() != 4)
        return false;
    double h, w, b, a = 1;
    if (!number_in(args[0], 0, 360, h) || !percentage_in(args[1], 0, 100, w) ||
        !percentage_in(args[2], 0, 100, b))
        return false;
    if (args.size() == 4 && !number_in(args[3], 0, 1, a))
        return false;
    out = hwb_to_color({float(h / 360), float(w / 100), float(b / 100), float(a)});
    return true;
}

// Looks the name up and parses the bound value as a colour in the same context. A variable that
// refers to itself, directly or through others, therefore runs into the depth limit and fails
// instead of recursing forever.
bool parse_var(const css_value& f, color_context& context, color& out) {
    // A second argument, such as a CSS fallback, makes the reference fail, as does parsing without
    // a variable table.
    if (!context.variables || f.arguments.size() != 1 || !is_one_component(f.arguments[0]))
        return false;
    const css_value& name = f.arguments[0][0];
    if (name.kind != css_value_kind::keyword)
        return false;
    const css_declaration* const* bound = context.variables->find(name.text);
    // The variable must hold exactly one component; a list such as a border shorthand is no
    // colour.
    if (!bound || !*bound || !is_one_component((*bound)->values))
        return false;
    return parse_color(((*bound)->values)[0], context, out);
}

enum class operation { none, add, subtract, multiply, other };

// Splits an adjuster's one or two components into the operator and the amount.
bool operator_and_amount(const css_value_list& argument, operation& op, const css_value*& amount) {
    // "50%" is a single component and gives none, which apply_operation treats as a plain set; "+
    // 10%" is two. The amount points into the argument list and its type is left to the caller to
    // check.
    if (argument.size() == 1) {
        op = operation::none;
        amount = &argument[0];
        return true;
    }
    if (argument.size() != 2 || argument[0].kind != css_value_kind::keyword)
        return false;
    const substring word = argument[0].text;
    op = word == substring("+")   ? operation::add
         : word == substring("-") ? operation::subtract
         : word == substring("*") ? operation::multiply
                                  : operation::other;
    amount = &argument[1];
    return true;
}

// Here none returns the amount, so a missing operator sets the component. The result may leave
// 0..1, and callers clamp it.
float apply_operation(operation op, float current, float amount) {
    switch (op) {
    case operation::none:
        return amount;
    case operation::add:
        return current + amount;
    case operation::subtract:
        return current - amount;
    case operation::multiply:
        return current * amount;
    case operation::other:
        return current;
    }
    return current;
}

// A number is an absolute alpha, a percentage a share of the current one. From alpha 0.8, "0.5"
// gives 0.5 and "+ 0.1" gives 0.9, but "50%" gives 0.4 and "- 25%" gives 0.8 - 0.2 = 0.6.
bool adjust_alpha(const css_value_list& argument, color& running) {
    operation op;
    const css_value* amount_value;
    if (!operator_and_amount(argument, op, amount_value))
        return false;
    float amount = 0;
    if (amount_value->kind == css_value_kind::number) {
        // Only a percentage can follow "*".
        if (op == operation::multiply)
            return false;
        amount = float(amount_value->number);
    } else if (amount_value->is_percentage()) {
        amount = float(amount_value->number / 100) * running.a;
    }
    // "*" with a percentage sets the alpha to that share of itself, which the amount already is.
    const float alpha = op == operation::multiply ? amount : apply_operation(op, running.a, amount);
    running.a = std::clamp(alpha, 0.0f, 1.0f);
    return true;
}

enum class hue_component { saturation, lightness, whiteness, blackness };

// Works in points of the component, not as a share of it as adjust_alpha does: saturation 0.4 with
// "+ 10%" becomes 0.5. Only "*" is relative, so "* 50%" gives 0.2.
bool adjust_percentage(const css_value_list& argument, hue_component which, color& running) {
    operation op;
    const css_value* amount_value;
    if (!operator_and_amount(argument, op, amount_value))
        return false;
    // A bare number is refused, since 10 could be meant as 10% or as a fraction.
    if (amount_value->kind == css_value_kind::number)
        return false;
    const float d = amount_value->is_percentage() ? float(amount_value->number / 100) : 0.0f;
    const bool in_hsl = which == hue_component::saturation || which == hue_component::lightness;
    color space = in_hsl ? color_to_hsl(running) : color_to_hwb(running);
    // Both spaces put the hue in r. g then holds saturation or whiteness and b holds lightness or
    // blackness, so one choice between g and b covers all four cases. It is a reference, so the
    // clamped value lands in space before the conversion back.
    float& component =
        (which == hue_component::saturation || which == hue_component::whiteness) ? space.g : space.b;
    component = std::clamp(apply_operation(op, component, d), 0.0f, 1.0f);
    running = in_hsl ? hsl_to_color(space) : hwb_to_color(space);
    return true;
}

// Serves both "blend", which restores the alpha from before the mix, and "blenda", which keeps the
// mixed alpha.
bool adjust_blend(const css_value_list& argument, bool keep_mixed_alpha, color_context& context,
                  color& running) {
    if (argument.size() != 2 && argument.size() != 3)
        return false;
    color other;
    // Sharing the context makes colours nested in blends count towards the same limits.
    if (!parse_color(argument[0], context, other))
        return false;
    const css_value& weight = argument[1];
    if (!weight.is_percentage() || !(weight.number >= 0 && weight.number <= 100))
        return false;
    color_blend_space space = color_blend_space::rgb;
    if (argument.size() == 3) {
        if (is_keyword(argument[2], "hsl"))
            space = color_blend_space::hsl;
        else if (is_keyword(argument[2], "hwb"))
            space = color_blend_space::hwb;
        else if (!is_keyword(argument[2], "rgb"))
            return false;
    }
    // Saved first because the next line overwrites the whole colour, alpha included.
    const float alpha_before = running.a;
    running = blend_colors(running, other, float(weight.number / 100), space);
    if (!keep_mixed_alpha)
        running.a = alpha_before;
    return true;
}

// The background is any colour this parser accepts, followed by an optional ratio. Without one,
// 4.5 applies; a given ratio must be a plain number from 1 to 21.
bool adjust_min_contrast(const css_value_list& argument, color_context& context, color& running) {
    if (argument.size() != 1 && argument.size() != 2)
        return false;
    color background;
    if (!parse_color(argument[0], context, background))
        return false;
    double ratio = 4.5;
    if (argument.size() == 2) {
        const css_value& given = argument[1];
        if (given.kind != css_value_kind::number || !(given.number >= 1 && given.number <= 21))
            return false;
        ratio = given.number;
    }
    running = ensure_min_contrast(running, background, float(ratio));
    return true;
}

// Changes running in place, and a caller must abandon it when this fails. Names are matched
// exactly, and an unknown one fails the whole colour.
bool apply_adjuster(const css_value& adjuster, color_context& context, color& running) {
    if (adjuster.kind != css_value_kind::function || adjuster.arguments.size() != 1)
        return false;
    const css_value_list& argument = adjuster.arguments[0];
    const substring name = adjuster.name;
    // Returns ahead of the shared tail, so this result is not passed through color_quantize8 here.
    if (name == substring("min-contrast"))
        return adjust_min_contrast(argument, context, running);
    bool ok = false;
    if (name == substring("blend") || name == substring("blenda"))
        ok = adjust_blend(argument, name == substring("blenda"), context, running);
    else if (name == substring("alpha") || name == substring("a"))
        ok = adjust_alpha(argument, running);
    else if (name == substring("saturation") || name == substring("s"))
        ok = adjust_percentage(argument, hue_component::saturation, running);
    else if (name == substring("lightness") || name == substring("l"))
        ok = adjust_percentage(argument, hue_component::lightness, running);
    else if (name == substring("whiteness") || name == substring("w"))
        ok = adjust_percentage(argument, hue_component::whiteness, running);
    else if (name == substring("blackness") || name == substring("b"))
        ok = adjust_percentage(argument, hue_component::blackness, running);
    if (!ok)
        return false;
    // The next adjuster starts from the rounded colour, so the outcome of a chain depends on this
    // happening at every step.
    color_quantize8(running);
    return true;
}

// The first component is the base colour and the others are adjusters, applied left to right. In
// color(red l(+ 10%) a(50%)) the lightness changes first and the alpha is then halved; with no
// adjusters the base is the result.
bool parse_color_function(const css_value& f, color_context& context, color& out) {
    if (f.arguments.size() != 1 || f.arguments[0].empty())
        return false;
    const css_value_list& components = f.arguments[0];
    color running;
    if (!parse_color(components[0], context, running))
        return false;
    for (std::size_t i = 1; i < components.size(); ++i)
        if (!apply_adjuster(components[i], context, running))
            return false;
    // Written only at the end, so a failing adjuster leaves the caller's colour as it was.
    out = running;
    return true;
}

bool parse_function(const css_value& f, color_context& context, color& out) {
    const substring name = f.name;
    if (name == substring("var"))
        return parse_var(f, context, out);
    if (name == substring("rgb") || name == substring("rgba"))
        return parse_rgb(f, out);
    if (name == substring("hsl") || name == substring("hsla"))
        return parse_hsl(f, out);
    if (name == substring("hwb"))
        return parse_hwb(f, out);
    if (name == substring("color"))
        return parse_color_function(f, context, out);
    return false;
}

// The single entry for every colour, nested or not, which is what makes the two limits hold. Value
// kinds other than keyword and function fail, and out is written only on success.
bool parse_color(const css_value& value, color_context& context, color& out) {
    if (context.depth >= max_color_depth || context.colors_parsed >= max_colors_per_parse)
        return false;
    // Counted after the limit test, so the early return leaves depth balanced with the decrement
    // below.
    ++context.colors_parsed;
    ++context.depth;
    bool ok = false;
    if (value.kind == css_value_kind::keyword)
        ok = parse_color_text(value.text, out);
    else if (value.kind == css_value_kind::function)
        ok = parse_function(value, context, out);
    --context.depth;
    return ok;
}

} // namespace

// The hue spaces convert both colours, mix there and convert back; rgb mixes the channels
// directly. The return after the switch covers a value outside the enumerators.
color blend_colors(color c, color other, float t, color_blend_space space) {
    switch (space) {
    case color_blend_space::hsl:
        return hsl_to_color(mix_hue_colors(t, color_to_hsl(c), color_to_hsl(other)));
    case color_blend_space::hwb:
        return hwb_to_color(mix_hue_colors(t, color_to_hwb(c), color_to_hwb(other)));
    case color_blend_space::rgb:
        return color_lerp(t, c, other);
    }
    return color_lerp(t, c, other);
}

// Every call starts with fresh limits, so they apply per colour rather than per style sheet.
bool parse_css_color(const css_value& value, const css_variable_table* variables, color& out) {
    color_context context{variables};
    return parse_color(value, context, out);
}

bool parse_hex_color(substring text, argb_color& out) {
    const std::size_t length = text.length();
    // The accepted lengths are '#' plus 3, 4, 6 or 8 digits. Testing the length first also ensures
    // that text[0] exists.
    if ((length != 4 && length != 5 && length != 7 && length != 9) || text[0] != '#')
        return false;
    std::uint32_t digits[8];
    const std::size_t count = length - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t d = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
        if (d < 0)
            return false;
        digits[i] = std::uint32_t(d);
    }
    // Red, green, blue and alpha bytes; the short forms double each digit.
    std::uint32_t channels[4] = {0, 0, 0, 0xFF};
    // Three or four digits are one per channel, six or eight are two. The alpha entry keeps its
    // preset 0xFF when the text gives only three channels.
    const bool short_form = count <= 4;
    const std::size_t channel_count = short_form ? count : count / 2;
    // Multiplying by 17 repeats a hex digit: f is 15 * 17 = 255 and 8 is 136, so "#f80" reads as
    // "#ff8800".
    for (std::size_t c = 0; c < channel_count; ++c)
        channels[c] = short_form ? digits[c] * 17 : digits[2 * c] * 16 + digits[2 * c + 1];
    // The text has alpha last but the packed form has it in the top byte, so "#f80" packs to
    // 0xFFFF8800.
    out = {channels[3] << 24 | channels[0] << 16 | channels[1] << 8 | channels[2]};
    return true;
}

// Tries '#' forms, then "transparent", then the named colours. Text starting with '#' is never
// looked up as a name, so a malformed hex colour fails at once.
bool parse_color_text(substring text, color& out) {
    if (!text.empty() && text[0] == '#') {
        argb_color packed;
        if (!parse_hex_color(text, packed))
            return false;
        out = color_from_argb(packed);
        return true;
    }
    if (text == substring("transparent")) {
        out = {0, 0, 0, 0};
        return true;
    }
    const css_named_color* named = nullptr;
    // Names written with blanks are found too: "light blue" is looked up as "lightblue". The copy
    // is made only when there is a blank to remove.
    if (text.find_char(' ')) {
        std::string squeezed;
        for (const char c : text.view())
            if (c != ' ' && c != '\t')
                squeezed += c;
        named = find_named_color(substring(squeezed));
    } else {
        named = find_named_color(text);
    }
    if (!named)
        return false;
    // The table packs red in bits 16 to 23, green in 8 to 15 and blue in the lowest byte. Named
    // colours are opaque.
    out = {float(named->rgb >> 16 & 0xFF) / 255, float(named->rgb >> 8 & 0xFF) / 255,
           float(named->rgb & 0xFF) / 255, 1};
    return true;
}
