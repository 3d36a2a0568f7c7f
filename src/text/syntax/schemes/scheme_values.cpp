// Colour texts of colour schemes read into colours, palettes and rule styles.
#include "text/syntax/schemes/scheme_values.h"

#include "core/base/log.h"
#include "platform/color_text.h"
#include "render/color_math.h"
#include "ui/html/color/css_color.h"
#include "ui/html/css/css_parser.h"

#include <algorithm>

namespace {

// Turns the texts of a scheme document into colours, palettes and rule_style fields. Variables are
// parsed once by scheme_variables::add, and parse_scheme_color then resolves colours against their
// table; the other colour functions and scheme_rule::resolve build on it. A text that gives no
// colour is reported as no_scheme_color instead of throwing, and the caller decides whether to
// keep its target, use a base or drop the entry.
css_value_list parse_components(substring text) {
    css_value_list out;
    css_parser parser;
    parser.init(text);
    parser.parse_value(substring(), out);
    return out;
}

void log_bad_color(const scheme_value& value) {
    log_stream log;
    log << "Unable to parse color value " << value.text << " at ";
    write_scheme_position(log, value);
}

// Reads s(), saturation(), l() and lightness() components; anything else is ignored.
void read_foreground_adjust(const std::string& text, rule_style& out) {
    // A single component sets the value and two apply an operator: "l(50%)" stores set with 0.5,
    // "s(+ 20%)" stores add with 0.2. Nothing is written until the whole function has been
    // accepted, so a rejected one changes neither operator nor amount.
    for (const css_value& f : parse_components(substring(text))) {
        if (f.kind != css_value_kind::function || f.arguments.size() != 1)
            continue;
        const bool saturation = f.name == substring("s") || f.name == substring("saturation");
        const bool lightness = f.name == substring("l") || f.name == substring("lightness");
        const css_value_list& argument = f.arguments[0];
        if ((!saturation && !lightness) || argument.empty() || argument.size() > 2)
            continue;
        adjust_op op = adjust_op::set;
        if (argument.size() == 2) {
            const substring word =
                argument[0].kind == css_value_kind::keyword ? argument[0].text : substring();
            if (word == substring("+"))
                op = adjust_op::add;
            else if (word == substring("-"))
                op = adjust_op::subtract;
            else if (word == substring("*"))
                op = adjust_op::multiply;
            else
                continue;
        }
        if (!argument.back().is_percentage())
            continue;
        // Clamping also holds for multiply, so "l(* 150%)" stores 1.
        const float amount = std::clamp(float(argument.back().number / 100), 0.0f, 1.0f);
        (saturation ? out.saturation_op : out.lightness_op) = op;
        (saturation ? out.saturation_amount : out.lightness_amount) = amount;
    }
}

void read_font_style(const std::string& text, rule_style& out) {
    // Set even for "reset" and for unknown words, so that a style given as plain differs from one
    // not given; the flags themselves stay as they were.
    out.font_style_set = 1;
    if (text == "reset")
        return;
    for_each_space_word(text, [&](std::string_view word) {
        apply_font_word(word, out.bold, out.italic, out.glow, out.underline);
    });
}

} // namespace

void write_scheme_position(log_stream& log, const scheme_value& value) {
    log << value.file << ":";
    if (value.line >= 0)
        log << (value.line + 1) << ":" << (value.column + 1);
    else
        log << "unknown";
}

// Flags are only switched on, so words add up; of several underline words the last one stands.
bool apply_font_word(std::string_view word, uint8_t& bold, uint8_t& italic, uint8_t& glow,
                     underline_kind& underline) {
    if (word == "bold")
        bold = 1;
    else if (word == "italic")
        italic = 1;
    else if (word == "glow")
        glow = 1;
    else if (word == "underline")
        underline = underline_kind::underline;
    else if (word == "squiggly_underline")
        underline = underline_kind::squiggly;
    else if (word == "stippled_underline")
        underline = underline_kind::stippled;
    else
        return false;
    return true;
}

bool scheme_variables::add(const std::string& name, const std::string& text) {
    // The parsed values and the table refer to these copies and to the stored declaration, not to
    // the caller's strings, so elements of texts_ and declarations_ must keep their addresses as
    // long as the table is used.
    const std::string& own_text = texts_.emplace_back(text);
    css_value_list values = parse_components(substring(own_text));
    if (values.size() != 1) {
        texts_.pop_back();
        return false;
    }
    const std::string& own_name = texts_.emplace_back(name);
    const css_declaration& declaration =
        declarations_.emplace_back(css_declaration{substring(own_name), std::move(values)});
    table_.insert(substring(own_name), &declaration);
    return true;
}

rgba8 parse_scheme_color(const scheme_value& value, const scheme_variables& variables) {
    if (value.text.empty())
        return no_scheme_color;
    rgba8 packed;
    // A text starting with # is not retried as CSS when it fails. An empty text returned above
    // without logging, since it means the colour was not given.
    if (value.text.front() == '#') {
        if (parse_color(substring(value.text), packed))
            return packed;
    } else {
        css_value_list values = parse_components(substring(value.text));
        color c;
        if (values.size() == 1 && parse_css_color(values[0], &variables.table(), c))
            return c.to_rgba8();
    }
    log_bad_color(value);
    return no_scheme_color;
}

void set_scheme_color(const scheme_value& value, const scheme_variables& variables, color& target) {
    const rgba8 packed = parse_scheme_color(value, variables);
    if (packed != no_scheme_color)
        target = color::from_rgba8(packed);
}

bool set_scheme_color_over(const scheme_value& value, color base, const scheme_variables& variables,
                           color& target) {
    const rgba8 packed = parse_scheme_color(value, variables);
    if (packed == no_scheme_color) {
        target = base;
        return false;
    }
    target = color_blend_over(base, color::from_rgba8(packed));
    return true;
}

// The base's alpha is ignored. A red of 1 at alpha 0.25 over a red of 0.2 gives 0.25 * 1 + 0.75 *
// 0.2 = 0.4.
color blend_over_opaque(color c, color base) {
    const float a = c.a;
    return color{a * c.r + (1 - a) * base.r, a * c.g + (1 - a) * base.g, a * c.b + (1 - a) * base.b, 1};
}

color resolve_scheme_variable(const scheme_variables& variables, const std::string& text) {
    // A marker that set_scheme_color leaves in place when the text gives no colour, which is then
    // turned into an unset colour.
    const color none{1, 0, 1, 0};
    color out = none;
    set_scheme_color(scheme_value{text, {}, -1, -1}, variables, out);
    return same_color(out, none) ? color{} : out;
}

SP<foreground_palette> build_foreground_palette(const std::vector<color>& colors) {
    std::vector<color> hsl;
    for (color c : colors)
        hsl.push_back(color_to_hsl(c));
    // Needs at least two colours, as resolve ensures; one would make zero segments and a division
    // by zero. With three, f is 0.5, and entry 64 (g about 0.251) lies in the first segment at t
    // about 0.502, halfway between the first two colours. Hue is mixed as a plain number, so 0.9
    // to 0.1 runs through 0.5.
    const size_t segments = hsl.size() - 1;
    const float f = 1.0f / float(segments);
    SP<foreground_palette> palette = make_sp<foreground_palette>();
    for (uint32_t i = 0; i < 256; ++i) {
        const float g = float(i) / 255.0f;
        // Float rounding can leave g = 1 just past the last segment's end; that segment takes it,
        // so the last entry is always the last colour.
        size_t j = 1;
        while (j < segments && !(float(j - 1) * f <= g && g <= float(j) * f))
            ++j;
        const float t = std::clamp((g - float(j - 1) * f) / f, 0.0f, 1.0f);
        const color& x = hsl[j - 1];
        const color& y = hsl[j];
        color mixed{(1 - t) * x.r + t * y.r, (1 - t) * x.g + t * y.g, (1 - t) * x.b + t * y.b,
                    (1 - t) * x.a + t * y.a};
        palette->entries[i] = hsl_to_color(mixed).to_rgba8();
    }
    return palette;
}

void scheme_rule::resolve(const scheme_variables& variables, bool implicit_selection_foreground,
                          rule_style& out) const {
    // Only fields that have a text are written, so out keeps its earlier values for the rest.
    if (!foreground.text.empty()) {
        set_scheme_color(foreground, variables, out.foreground);
        if (color_is_set(out.foreground))
            out.foreground_source = {foreground.file, foreground.line, foreground.column};
    }
    if (foreground_list.size() >= 2) {
        // An entry that gives no colour is left out of the spread; fewer than two left: no palette.
        std::vector<color> colors;
        for (const scheme_value& entry : foreground_list) {
            const rgba8 packed = parse_scheme_color(entry, variables);
            if (packed != no_scheme_color)
                colors.push_back(color::from_rgba8(packed));
        }
        if (colors.size() >= 2)
            out.palette = build_foreground_palette(colors);
    }
    if (!selection_foreground.text.empty())
        set_scheme_color(selection_foreground, variables, out.selection_foreground);
    if (!background.text.empty()) {
        set_scheme_color(background, variables, out.background);
        // The adjustment is read only in a rule that names a background.
        if (!foreground_adjust.text.empty())
            read_foreground_adjust(foreground_adjust.text, out);
    }
    if (!font_style.text.empty())
        read_font_style(font_style.text, out);
    // Must follow the foreground, whose result it copies. A selection foreground that was given
    // but could not be parsed still prevents the copy, as the test is on its text.
    if (implicit_selection_foreground && !foreground.text.empty() && selection_foreground.text.empty())
        out.selection_foreground = out.foreground;
}
