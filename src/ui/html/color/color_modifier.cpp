// Parsing, applying and writing colour modifiers.
#include "ui/html/color/color_modifier.h"

#include "core/json/json_value.h"
#include "render/color_math.h"
#include "ui/html/color/css_color.h"
#include "ui/html/css/css_parser.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes "50%" (one value, a plain set) or "+ 10%" (two values, operator first). An unknown
// operator fails the whole adjuster.
bool parse_percentage_adjuster(const css_value_list& argument, color_adjuster& out) {
    if (argument.size() != 1 && argument.size() != 2)
        return false;
    out.operation = color_operation::set;
    if (argument.size() == 2) {
        const css_value& op = argument[0];
        if (op.kind != css_value_kind::keyword)
            return false;
        if (op.text == substring("-"))
            out.operation = color_operation::subtract;
        else if (op.text == substring("+"))
            out.operation = color_operation::add;
        else if (op.text == substring("*"))
            out.operation = color_operation::multiply;
        else
            return false;
    }
    // The percentage is the last value in both forms.
    const css_value& amount = argument.back();
    if (!amount.is_percentage())
        return false;
    // Amounts out of range are pulled in rather than refused, so 150% counts as 1; a blend weight
    // is treated more strictly below.
    out.amount = std::clamp(float(amount.number / 100), 0.0f, 1.0f);
    return true;
}

// Expects a colour, a weight and optionally a space, as in "#fff 80% hsl". The colour goes through
// parse_css_color, so it may itself be a var() or color() form when variables are given.
bool parse_blend_adjuster(const css_value_list& argument, const css_variable_table* variables,
                          color_adjuster& out) {
    if (argument.size() != 2 && argument.size() != 3)
        return false;
    if (!parse_css_color(argument[0], variables, out.blend_color))
        return false;
    const css_value& weight = argument[1];
    // Written as a negated range test so that a NaN fails too.
    if (!weight.is_percentage() || !(weight.number >= 0 && weight.number <= 100))
        return false;
    out.amount = float(weight.number / 100);
    if (argument.size() == 3) {
        const css_value& space = argument[2];
        if (space.kind != css_value_kind::keyword)
            return false;
        if (space.text == substring("hsl"))
            out.blend_space = color_blend_space::hsl;
        else if (space.text == substring("hwb"))
            out.blend_space = color_blend_space::hwb;
        else if (space.text != substring("rgb"))
            return false;
    }
    return true;
}

// Requires a function with exactly one comma-separated argument; the values inside it are
// separated by blanks. On failure out may be partly filled, which is harmless because parse then
// drops it.
bool parse_adjuster(const css_value& v, const css_variable_table* variables, color_adjuster& out) {
    if (v.kind != css_value_kind::function || v.arguments.size() != 1)
        return false;
    const substring name = v.name;
    if (name == substring("s") || name == substring("saturation")) {
        out.kind = color_adjuster_kind::saturation;
        return parse_percentage_adjuster(v.arguments[0], out);
    }
    if (name == substring("l") || name == substring("lightness")) {
        out.kind = color_adjuster_kind::lightness;
        return parse_percentage_adjuster(v.arguments[0], out);
    }
    if (name == substring("blend")) {
        out.kind = color_adjuster_kind::blend;
        return parse_blend_adjuster(v.arguments[0], variables, out);
    }
    return false;
}

// The result is not limited here: 0.95 + 0.1 gives 1.05, and apply clamps it to 1.
float operate(color_operation op, float current, float amount) {
    switch (op) {
    case color_operation::set:
        return amount;
    case color_operation::add:
        return current + amount;
    case color_operation::subtract:
        return current - amount;
    case color_operation::multiply:
        return current * amount;
    case color_operation::none:
        return current;
    }
    return current;
}

// The trailing blank keeps the operator a value of its own, which parse_percentage_adjuster needs
// to read the text back. A set has no prefix, matching the one-value form.
const char* operation_prefix(color_operation op) {
    switch (op) {
    case color_operation::add:
        return "+ ";
    case color_operation::subtract:
        return "- ";
    case color_operation::multiply:
        return "* ";
    case color_operation::none:
    case color_operation::set:
        return "";
    }
    return "";
}

const char* space_name(color_blend_space space) {
    switch (space) {
    case color_blend_space::hsl:
        return "hsl";
    case color_blend_space::hwb:
        return "hwb";
    case color_blend_space::rgb:
        return "rgb";
    }
    return "rgb";
}

// Exact comparison of the floats, with no tolerance.
bool same_color(color a, color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// The adjusters hold copies of colours and numbers, not views, so they stay valid after the text
// and the parsed values are gone. Only a caller that passes a holder has to keep the text alive
// along with it.
bool color_modifier::parse(substring text, const css_variable_table* variables, css_value_list* holder) {
    if (text.empty())
        return true;
    adjusters.clear();
    css_value_list local;
    // With a holder the parse writes straight into the caller's list, whose former contents are
    // dropped.
    css_value_list& values = holder ? *holder : local;
    values.clear();
    css_parser parser;
    parser.init(text);
    parser.parse_value(substring(), values);
    for (const css_value& v : values) {
        color_adjuster adjuster;
        if (!parse_adjuster(v, variables, adjuster)) {
            // One bad adjuster discards those already read, so a modifier is never half applied.
            adjusters.clear();
            return false;
        }
        adjusters.push_back(adjuster);
    }
    return true;
}

color color_modifier::apply(color c) const {
    for (const color_adjuster& adjuster : adjusters) {
        if (adjuster.kind == color_adjuster_kind::blend) {
            c = blend_colors(c, adjuster.blend_color, adjuster.amount, adjuster.blend_space);
        } else {
            // The hsl colour reuses the r, g and b fields for hue, saturation and lightness, hence
            // g and b below.
            color hsl = color_to_hsl(c);
            float& component = adjuster.kind == color_adjuster_kind::saturation ? hsl.g : hsl.b;
            // component refers into hsl, so this assignment is what the conversion back picks up.
            // With lightness 0.4, "l(* 50%)" gives 0.2 and "l(+ 70%)" gives 1.1, clamped to 1.
            component = std::clamp(operate(adjuster.operation, component, adjuster.amount), 0.0f, 1.0f);
            c = hsl_to_color(hsl);
        }
        color_quantize8(c);
    }
    return c;
}

std::string color_modifier::to_string() const {
    std::string out;
    for (const color_adjuster& adjuster : adjusters) {
        if (!out.empty())
            out += ' ';
        // Rounds to the nearest whole percentage, halves away from zero: 0.125 is written as 13.
        const std::string percent = std::to_string(static_cast<int>(std::lround(adjuster.amount * 100)));
        if (adjuster.kind == color_adjuster_kind::blend) {
            // Room for '#', eight hex digits and the terminator.
            char hex[10];
            color_to_hex(adjuster.blend_color, hex);
            out += "blend(";
            out += hex;
            out += ' ' + percent + "% " + space_name(adjuster.blend_space) + ")";
            continue;
        }
        out += adjuster.kind == color_adjuster_kind::saturation ? "s(" : "l(";
        out += operation_prefix(adjuster.operation);
        out += percent + "%)";
    }
    return out;
}

// Order counts, because apply works through the list in sequence. Amounts are compared exactly, so
// 12% and 12.4% differ although to_string writes both as 12%.
bool color_modifier::equals(const color_modifier& other) const {
    if (adjusters.size() != other.adjusters.size())
        return false;
    for (std::size_t i = 0; i < adjusters.size(); ++i) {
        const color_adjuster& a = adjusters[i];
        const color_adjuster& b = other.adjusters[i];
        if (a.kind != b.kind || !same_color(a.blend_color, b.blend_color) || a.amount != b.amount ||
            a.operation != b.operation || a.blend_space != b.blend_space)
            return false;
    }
    return true;
}

bool value_to_color_modifier(const value& v, color_modifier& out) {
    if (!v.is_string())
        return false;
    out.parse(substring(v.string_value()));
    return true;
}
