// Compiling one theme property by the form of its value.
#include "ui/resources/theme/compile/theme_property_forms.h"

#include "ui/html/color/color_modifier.h"
#include "ui/html/color/css_color.h"
#include "ui/html/css/css_parser.h"
#include "ui/resources/theme/compile/theme_live_values.h"
#include "ui/resources/theme/compile/theme_rule_conditions.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/theme/theme_palette.h"

#include <algorithm>

namespace {

// Adds the texture and gives its id in place of the path; other values stay.
value texture_frame(compiled_theme& theme, const value& frame) {
    if (!frame.is_string())
        return frame;
    return value(theme.load_texture(frame.string_value()));
}

// Checks come before the push, so a property with an error adds nothing to the rule.
void add_keyframed(theme_compile_state& state, theme_rule& rule, const std::string& name, const value& v,
                   const theme_error_sink& sink) {
    // The member is known to exist: compile_theme_property takes this path only after finding it.
    const value& frames = *theme_member(v, "keyframes");
    if (!frames.is_array() || frames.elements().empty()) {
        sink.add(frames, "\"keyframes\" are required");
        return;
    }
    theme_keyframed_property entry;
    entry.name = name;
    const value* frame_time = theme_member(v, "frame_time");
    // Only a number of 0 or less is an error. A missing or non-numeric frame time is accepted
    // without a report.
    if (frame_time && frame_time->get_double(entry.frame_time) && entry.frame_time <= 0) {
        sink.add(*frame_time, "\"frame_time\" must be greater than 0");
        return;
    }
    if (const value* loop = theme_member(v, "loop"); loop && loop->is_boolean())
        entry.loop = loop->boolean_value();
    // Decided once from the property name, so all string frames of a texture property become ids,
    // while the frames of other properties are stored as written.
    const bool textures = name.ends_with(".texture");
    for (const value& frame : frames.elements())
        entry.frames.push_back(textures ? texture_frame(state.theme, frame) : frame);
    rule.keyframed.push_back(std::move(entry));
}

// Receives each object value without "keyframes", so even an empty object ends here and is
// reported as lacking its target and speed.
void add_animated(theme_rule& rule, const std::string& name, const value& v, const theme_error_sink& sink) {
    const value* target = theme_member(v, "target");
    const value* speed = theme_member(v, "speed");
    if (!target || !speed) {
        sink.add(v, "animated properties must have both \"target\" and \"speed\" specified");
        return;
    }
    theme_animated_property entry;
    entry.name = name;
    entry.target = *target;
    speed->get_float(entry.speed);
    const value* interpolation = theme_member(v, "interpolation");
    // Only the exact text "smoothstep" changes the interpolation; anything else leaves the entry's
    // default, with no error.
    if (interpolation && interpolation->is_string() && interpolation->string_value() == "smoothstep")
        entry.interpolation = 1;
    rule.animated.push_back(std::move(entry));
}

void add_plain(theme_rule& rule, const std::string& name, value setting) {
    rule.plain.push_back({name, std::move(setting)});
}

// Stores the function and its argument for evaluation when the rule is applied. The data pointer
// is kept as given, so what it points to must outlive the rule's use.
void add_computed(theme_rule& rule, const std::string& name, theme_compute_function function, value argument,
                  const void* data = nullptr) {
    theme_computed_property entry;
    entry.name = name;
    entry.function = function;
    entry.argument = std::move(argument);
    entry.data = data;
    rule.computed.push_back(std::move(entry));
}

// "var(--accent)" left as it is because the theme does not define the palette variable.
bool is_palette_reference(const theme_compile_state& state, const value& v) {
    std::string_view name;
    // A variable defined by the theme hides the palette entry of the same name, hence the last
    // test. Such a reference can still arrive after substitution, when its chain ran into a cycle.
    return theme_variable_reference(v, name) && palette_entry_of_variable(name) != 0 &&
           state.variables.find(name) == state.variables.end();
}

// [name, alpha], [name, "grayscale", p], [name, r, g, b, f] or [name, x, h, s, l, f].
bool is_live_palette_array(const value& v) {
    if (!v.is_array())
        return false;
    const value::array& a = v.elements();
    // The size test comes first so that a[0] exists. A first element that names no palette entry
    // makes this an ordinary array, which the caller stores unchanged.
    if (a.size() < 2 || !a[0].is_string() || palette_entry_of_name(a[0].string_value()) == 0)
        return false;
    if (a.size() == 3)
        return a[1].is_string() && a[1].string_value() == "grayscale";
    // Four elements, or more than six, match no adjustment. These counts must stay in step with
    // the switch in adjusted, which trusts them.
    return a.size() == 2 || a.size() == 5 || a.size() == 6;
}

// Lengths include the '#': 4 is "#rgb", 5 "#rgba", 7 "#rrggbb" and 9 "#rrggbbaa".
bool is_hex_length(std::size_t length) {
    return length == 4 || length == 5 || length == 7 || length == 9;
}

// A cheap test of form, not a full parse. Text starting with '#' is judged by length alone, and
// function forms by their prefix and closing bracket, since they may hold variables that cannot be
// resolved here. The empty case must return first because front() and back() need a character.
bool is_color_text(const std::string& text) {
    if (text.empty())
        return false;
    if (text.front() == '#')
        return is_hex_length(text.size());
    if (text.back() == ')') {
        for (const char* prefix : {"color(", "rgb(", "rgba(", "hsl(", "hsla("})
            if (text.starts_with(prefix))
                return true;
    }
    color unused;
    return parse_color_text(text, unused);
}

// The palette entries that the text names as "var(--name)" and the theme does not define, each
// once, appended to out.
void add_named_palette_entries(const theme_compile_state& state, std::string_view text, value::array& out) {
    // In "color(var( --accent ) a(50%))" the match is at 6, so the name starts at 10 and runs to
    // the bracket at 20; trimming its blanks leaves "--accent". The next search starts just past
    // the opening "var(", so the loop always moves forward.
    for (std::size_t at = text.find("var("); at != std::string_view::npos; at = text.find("var(", at)) {
        at += 4;
        const std::size_t close = text.find(')', at);
        // An unclosed "var(" ends the search but keeps the entries already found.
        if (close == std::string_view::npos)
            return;
        std::string_view name = text.substr(at, close - at);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        const std::int32_t entry = palette_entry_of_variable(name);
        if (entry == 0 || state.variables.find(name) != state.variables.end())
            continue;
        const value number(entry);
        if (std::none_of(out.begin(), out.end(), [&](const value& e) { return e.equals(number); }))
            out.push_back(number);
    }
}

value text_with_palette_entries(const theme_compile_state& state, const std::string& text) {
    // The text goes first and the entry numbers after it, the layout that read_palette_entries and
    // live_color_modifier index into.
    value::array argument{value(text)};
    add_named_palette_entries(state, text, argument);
    return value(std::move(argument));
}

// A colour must be exactly one parsed value; empty text or several values do not count.
bool evaluates(const css_value_list& parsed, const css_variable_table& variables, color& out) {
    return parsed.size() == 1 && parse_css_color(parsed[0], &variables, out);
}

// Picks the most static form that works: a constant if own_colors is enough, a computed property
// if probe_colors is needed, and otherwise the text unchanged. Requires non-empty text, which
// is_color_text has checked.
void add_color_text(theme_compile_state& state, theme_rule& rule, const std::string& name, const value& v) {
    const std::string& text = v.string_value();
    if (text.front() == '#') {
        argb_color hex;
        // Text of the right length may still hold characters that are not hex digits; it is then
        // stored as text without an error.
        if (parse_hex_color(text, hex))
            add_plain(rule, name, color_to_value(color_from_argb(hex).to_rgba8()));
        else
            add_plain(rule, name, v);
        return;
    }
    css_value_list parsed;
    css_parser parser;
    parser.init(text);
    parser.parse_value(substring(), parsed);
    color c;
    if (evaluates(parsed, state.own_colors, c)) {
        add_plain(rule, name, color_to_value(c.to_rgba8()));
        return;
    }
    // Only success matters here; the colour found with probe_colors is discarded, and the real one
    // is worked out at each application.
    if (!evaluates(parsed, state.probe_colors, c)) {
        add_plain(rule, name, v);
        return;
    }
    // Parsed once now and passed on as data, so applying the rule only has to evaluate it.
    const css_declaration* expression = state.theme.parse_color_expression(text);
    add_computed(rule, name, live_color_expression, text_with_palette_entries(state, text), expression);
}

void add_modifier(theme_compile_state& state, theme_rule& rule, const std::string& name, const value& v) {
    const std::string& text = v.string_value();
    color_modifier modifier;
    // The same two steps as for colour text: a modifier that parses with own_colors is stored as
    // constant canonical text, and the live form is used only when that fails.
    if (modifier.parse(text, &state.own_colors)) {
        add_plain(rule, name, value(modifier.to_string()));
        return;
    }
    if (modifier.parse(text, &state.probe_colors))
        add_computed(rule, name, live_color_modifier, text_with_palette_entries(state, text));
}

} // namespace

bool names_theme_texture(const std::string& name) {
    return name.ends_with(".texture") || name == "deleted_line_texture";
}

// The order of the tests decides the outcome when a value fits several forms. Each branch returns,
// so a value that fails in its branch is not tried as another form.
void compile_theme_property(theme_compile_state& state, theme_rule& rule, const std::string& name,
                            const value& v, const std::string& path) {
    const theme_error_sink sink{path, state.errors};
    if (v.is_object()) {
        if (theme_member(v, "keyframes"))
            add_keyframed(state, rule, name, v, sink);
        else
            add_animated(rule, name, v, sink);
        return;
    }
    // Must come before the non-string test below, or a palette-name array such as [name, 0.5]
    // would be stored as a plain array and never follow the palette.
    if (is_palette_reference(state, v) || is_live_palette_array(v)) {
        add_computed(rule, name, live_palette_color, v);
        return;
    }
    if (!v.is_string()) {
        add_plain(rule, name, v);
        return;
    }
    // Colour text is recognised before the property name is looked at, so "#ffffff" under a
    // texture property becomes a colour and is not loaded as a path.
    if (is_color_text(v.string_value())) {
        add_color_text(state, rule, name, v);
        return;
    }
    if (names_theme_texture(name)) {
        // The texture is loaded during the compile, and the rule holds only its id.
        add_plain(rule, name, value(state.theme.load_texture(v.string_value())));
        return;
    }
    if (name == "background_modifier") {
        add_modifier(state, rule, name, v);
        return;
    }
    add_plain(rule, name, v);
}
