// Selectors and compile-time conditions of theme rules.
#include "ui/resources/theme/compile/theme_rule_conditions.h"

#include "core/json/json_value.h"
#include "core/system/platform_name.h"
#include "core/text/substring.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/theme/compile/theme_attribute_table.h"
#include "ui/resources/theme/compile/theme_compile_error.h"

namespace {

// A list of the wrong kind leaves the selector's masks unchanged, so the rule is then not limited
// by attributes.
void parse_attributes(const value& list, const theme_error_sink& sink, theme_selector& out) {
    if (!list.is_array()) {
        sink.add(list, "\"attributes\" must be a vector");
        return;
    }
    for (const value& element : list.elements()) {
        if (!element.is_string()) {
            sink.add(element, "attribute values must be strings");
            continue;
        }
        std::string_view name = element.string_value();
        // A leading '!' turns the demand round: a known name sets its bit in required, and the
        // same name after '!' sets it in excluded. Repeats have no effect because the bits are
        // combined with OR.
        const bool forbidden = !name.empty() && name.front() == '!';
        if (forbidden)
            name.remove_prefix(1);
        const std::uint64_t bit = find_theme_attribute(name);
        // Zero means the name is not in the table. Each bad entry gets its own report, and the
        // good ones still count.
        if (bit == 0) {
            sink.add(element, "unknown attribute value");
            continue;
        }
        (forbidden ? out.excluded : out.required) |= bit;
    }
}

// The value is recorded whatever get_bool returns, so the record shows exactly what the condition
// was judged by.
bool read_bool(const settings& current, const std::string& name, theme_settings_used& used) {
    bool b = false;
    current.get_bool(name, b);
    used[name] = value(b);
    return b;
}

substring read_text(const settings& current, const std::string& name, theme_settings_used& used) {
    substring text;
    current.get_substring(name, text);
    used[name] = value(text.to_string());
    return text;
}

// All the named settings must match, so an empty array holds. There is no early exit: each setting
// named is read and recorded even after one has failed.
bool settings_array_condition(const value& names, const settings& current, theme_settings_used& used,
                              const theme_error_sink& sink) {
    bool holds = true;
    bool reported = false;
    for (const value& element : names.elements()) {
        if (!element.is_string()) {
            // One report covers all the non-string elements, and they do not affect the result.
            if (!reported)
                sink.add(element, "\"settings\" must be an array of strings");
            reported = true;
            continue;
        }
        const std::string& text = element.string_value();
        const bool negated = !text.empty() && text.front() == '!';
        const bool on = read_bool(current, negated ? text.substr(1) : text, used);
        // "a" needs the setting on and "!a" needs it off, so a condition fails exactly when the
        // two flags are equal: with "!a" and the setting on, both are true.
        if (on == negated)
            holds = false;
    }
    return holds;
}

// One expected value of a "settings" object; bad kinds are reported by the caller.
bool setting_matches(const std::string& name, const value& expected, const settings& current,
                     theme_settings_used& used) {
    // The kind of the expected value chooses how the setting is read: a boolean reads it as a
    // boolean, a string or an array as text.
    if (expected.is_boolean())
        return read_bool(current, name, used) == expected.boolean_value();
    const substring text = read_text(current, name, used);
    if (expected.is_string())
        return text == substring(expected.string_value());
    // Any one matching option is enough, so an empty array never matches. Options that are not
    // strings are passed over without a report.
    for (const value& option : expected.elements())
        if (option.is_string() && text == substring(option.string_value()))
            return true;
    return false;
}

bool settings_object_condition(const value& expected, const settings& current, theme_settings_used& used,
                               const theme_error_sink& sink) {
    bool reported = false;
    for (const auto& [name, wanted] : expected.members()) {
        if (!wanted.is_boolean() && !wanted.is_string() && !wanted.is_array()) {
            if (!reported)
                sink.add(wanted,
                         "\"settings\" object values must be a bool, a string or an array of strings");
            reported = true;
            continue;
        }
        // Stops at the first mismatch, so later members are neither read, recorded nor checked for
        // errors. The setting that dropped the rule has been recorded by then.
        if (!setting_matches(name, wanted, current, used))
            return false;
    }
    return true;
}

// The comparison with theme text is exact, so a theme has to write the platform name in lower
// case.
std::string lower_platform_name() {
    std::string name(platform_name);
    ascii_lower_in_place(name);
    return name;
}

} // namespace

// The pointer leads into the object itself, so it is good only while that object lives and is not
// changed.
const value* theme_member(const value& object, const char* key) {
    const auto& members = object.members();
    const auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
}

void theme_error_sink::add(const value& at, std::string message) const {
    add_theme_compile_error(errors, path, at, std::move(message));
}

std::string normalise_theme_class(std::string_view text) {
    std::string out;
    bool blank = false;
    // A blank is only remembered and is written just before the next other character, so trailing
    // blanks never reach the output, and the empty test drops leading ones. "  a   b " becomes "a
    // b". Tabs are not blanks here and are copied.
    for (const char c : text) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

theme_selector parse_theme_rule_selector(const value& object, const theme_error_sink& sink) {
    theme_selector selector;
    if (const value* class_value = theme_member(object, "class"); class_value && class_value->is_string())
        selector.class_text = normalise_theme_class(class_value->string_value());
    if (const value* attributes = theme_member(object, "attributes"))
        parse_attributes(*attributes, sink, selector);
    return selector;
}

void parse_theme_parents(const value& parents, const theme_error_sink& sink,
                         std::vector<theme_selector>& out) {
    if (!parents.is_array()) {
        sink.add(parents, "\"parents\" must be an array");
        return;
    }
    // Selectors are appended in the order written. An object with faulty attributes still adds its
    // selector, built from what could be read.
    for (const value& element : parents.elements()) {
        if (!element.is_object()) {
            sink.add(element, "selector must be an object");
            continue;
        }
        out.push_back(parse_theme_rule_selector(element, sink));
    }
}

bool theme_settings_condition(const value& condition, const settings& current, theme_settings_used& used,
                              const theme_error_sink& sink) {
    if (condition.is_array())
        return settings_array_condition(condition, current, used, sink);
    if (condition.is_object())
        return settings_object_condition(condition, current, used, sink);
    // A condition of any other kind is reported but counts as met, so the mistake does not remove
    // the rule.
    sink.add(condition, "\"settings\" must be an array of strings, or an object");
    return true;
}

bool theme_platforms_condition(const value& condition, const theme_error_sink& sink) {
    if (!condition.is_array()) {
        sink.add(condition, "\"platforms\" must be an array");
        return true;
    }
    // Worked out on the first call and kept, as the name cannot change while the program runs.
    static const std::string ours = lower_platform_name();
    bool named = false;
    bool reported = false;
    for (const value& element : condition.elements()) {
        if (!element.is_string()) {
            if (!reported)
                sink.add(element, "\"platforms\" must be an array of strings");
            reported = true;
            continue;
        }
        // The loop goes on after a match so that a later non-string element is still reported. An
        // empty array names no platform and drops the rule.
        if (element.string_value() == ours)
            named = true;
    }
    return named;
}
