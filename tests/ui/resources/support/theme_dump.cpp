/*
 * Writes a compiled theme as stable text, so that a test can compare the whole result at once.
 * dump_theme goes through the rules in their stored order, then the class index, the variables and
 * the settings read. Ids and function pointers are turned into paths and words, because their raw
 * values would say little in a failed comparison.
 */
#include "ui/resources/support/theme_dump.h"

#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "render/color_math.h"
#include "render/texture/texture_cache.h"
#include "ui/html/color/css_color.h"
#include "ui/resources/theme/compile/theme_attribute_table.h"
#include "ui/resources/theme/compile/theme_live_values.h"
#include "ui/resources/theme/compile/theme_property_forms.h"
#include "ui/resources/theme/compiled_theme.h"

#include <algorithm>
#include <sstream>

namespace test_support {

namespace {

std::string json(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.str();
}

// Only an integer under a texture property's name is taken as a texture id, with 0 meaning none;
// other values, including numbers of other properties, appear as JSON.
std::string shown(const std::string& name, const value& v) {
    std::int32_t id = 0;
    if (!names_theme_texture(name) || !v.is_integer() || !v.get_int(id))
        return json(v);
    return id == 0 ? "no texture" : "texture " + px_texture_path(static_cast<std::uint32_t>(id));
}

// Attributes follow the order of the name table, not that of the theme's source, so equal
// selectors give equal text. A class "tab" that requires "hover" and excludes "selected" reads
// "tab +hover -selected".
std::string selector_text(const theme_selector& s) {
    std::string out = s.class_text.empty() ? "*" : s.class_text;
    for (const theme_attribute_name& a : theme_attribute_names())
        if (s.required & a.bit)
            out += std::string(" +") + a.name;
    for (const theme_attribute_name& a : theme_attribute_names())
        if (s.excluded & a.bit)
            out += std::string(" -") + a.name;
    return out;
}

// Works by comparing function addresses, so a compute function added to the compiler shows as "?"
// until it gets a branch here.
const char* function_name(theme_compute_function f) {
    if (f == live_palette_color)
        return "palette";
    if (f == live_color_expression)
        return "expression";
    if (f == live_color_modifier)
        return "modifier";
    return "?";
}

void dump_rule(const compiled_theme& theme, const theme_rule& rule, std::ostream& out) {
    out << "rule " << selector_text(rule.selector) << "\n";
    for (const theme_selector& parent : rule.parents)
        out << "  parent " << selector_text(parent) << "\n";
    for (const theme_plain_property& p : rule.plain)
        out << "  plain " << p.name << " = " << shown(p.name, p.setting) << "\n";
    // The argument is what the theme stored; the value after the equals sign is calculated during
    // the dump and so depends on the theme's present state.
    for (const theme_computed_property& c : rule.computed)
        out << "  computed " << c.name << " " << function_name(c.function) << " " << json(c.argument) << " = "
            << json(c.evaluate(theme)) << "\n";
    for (const theme_animated_property& a : rule.animated)
        out << "  animated " << a.name << " -> " << json(a.target) << " speed " << a.speed << " "
            << (a.interpolation ? "smoothstep" : "linear") << "\n";
    // Frames go through shown, so a texture animation lists paths, whereas the animated targets
    // above are plain JSON.
    for (const theme_keyframed_property& k : rule.keyframed) {
        out << "  keyframed " << k.name << " every " << k.frame_time << (k.loop ? " loop" : " once") << ":";
        for (const value& frame : k.frames)
            out << " " << shown(k.name, frame);
        out << "\n";
    }
}

void dump_variables(const compiled_theme& theme, std::ostream& out) {
    std::vector<std::pair<std::string, const css_declaration*>> variables;
    theme.color_variables().for_each(
        [&](const auto& slot) { variables.emplace_back(slot.key.to_string(), slot.value); });
    // Sorting by name makes the output independent of the order in which the map is walked.
    std::sort(variables.begin(), variables.end());
    for (const auto& [name, declaration] : variables) {
        color c;
        // The text stays "unresolved" unless the declaration has exactly one value and that value
        // parses as a colour. The variables are passed to the parser so that one variable can
        // refer to another.
        char hex[16] = "unresolved";
        if (declaration->values.size() == 1 &&
            parse_css_color(declaration->values[0], &theme.color_variables(), c))
            color_to_hex(c, hex);
        out << "variable " << name << " = " << hex << "\n";
    }
}

} // namespace

std::string dump_theme(const compiled_theme& theme) {
    std::ostringstream out;
    for (const theme_rule& rule : theme.rules)
        dump_rule(theme, rule, out);
    out << "index:";
    // The number after "#" is the rule's position in theme.rules, found by pointer subtraction, so
    // index entries must point into that array. A pointer to the third rule gives "#2".
    for (const theme_rule* rule : theme.class_index)
        out << " " << rule->selector.class_text << "#" << (rule - theme.rules.data());
    out << "\n";
    dump_variables(theme, out);
    for (const auto& [name, setting] : theme.settings_used)
        out << "setting " << name << " = " << json(setting) << "\n";
    return out.str();
}

std::string dump_errors(const std::vector<load_error>& errors) {
    std::string out;
    for (const load_error& error : errors)
        out += format_load_error(error) + "\n";
    return out;
}

} // namespace test_support
