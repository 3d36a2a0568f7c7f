// Theme variables: whole-value substitution and the colour texts of variable values.
#include "ui/resources/theme/compile/theme_variables.h"

#include "core/json/json_value.h"
#include "ui/resources/theme/compile/theme_compile_error.h"
#include "ui/resources/theme/theme_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace {

void report_undefined(std::string_view name, const value& at, const std::string& path,
                      std::vector<load_error>& errors) {
    std::string message = "the variable \"";
    message += name;
    message += "\" is not defined";
    add_theme_compile_error(errors, path, at, std::move(message));
}

// Numbers of the expression texts: round(x × 100) for alphas and weights, truncated otherwise; a
// non-number is 0.
long long whole_number(const value& v) {
    double d = 0;
    if (!v.get_double(d) || !std::isfinite(d))
        return 0;
    return static_cast<long long>(std::trunc(std::clamp(d, -1e15, 1e15)));
}

long long percent_number(const value& v) {
    double d = 0;
    if (!v.get_double(d) || !std::isfinite(d))
        return 0;
    return static_cast<long long>(std::round(std::clamp(d * 100, -1e15, 1e15)));
}

bool palette_array_text(const value::array& a, std::string& out) {
    const std::string& name = a[0].string_value();
    const std::string head = "color(var(--" + name + ") ";
    switch (a.size()) {
    case 2:
        out = head + "a(" + std::to_string(percent_number(a[1])) + "%))";
        return true;
    case 3:
        if (!a[1].is_string() || a[1].string_value() != "grayscale")
            return false;
        out = head + "s(* " + std::to_string(whole_number(a[2])) + "%))";
        return true;
    case 5:
        out = head + "blend(rgb(" + std::to_string(whole_number(a[1])) + "," +
              std::to_string(whole_number(a[2])) + "," + std::to_string(whole_number(a[3])) + ") " +
              std::to_string(percent_number(a[4])) + "%))";
        return true;
    case 6:
        out = head + "blend(hsl(" + std::to_string(whole_number(a[2])) + ", " +
              std::to_string(whole_number(a[3])) + "%, " + std::to_string(whole_number(a[4])) + "%) " +
              std::to_string(percent_number(a[5])) + "%))";
        return true;
    default:
        return false;
    }
}

} // namespace

bool theme_variable_reference(const value& v, std::string_view& name) {
    if (!v.is_string())
        return false;
    const std::string& text = v.string_value();
    if (text.size() < 5 || text.compare(0, 4, "var(") != 0 || text.back() != ')')
        return false;
    name = std::string_view(text).substr(4, text.size() - 5);
    return true;
}

theme_resolved_value resolve_theme_variable(const theme_variable_map& variables, const value& v,
                                            const std::string& path, std::vector<load_error>& errors) {
    theme_resolved_value at{&v, &path};
    std::set<std::string_view> passed;
    // The variables this walk went through, in order, the names it found them by, and where a
    // cycle began among them.
    std::vector<const theme_variable*> walked;
    std::vector<std::string_view> names;
    size_t cycle_start = SIZE_MAX;
    std::string_view failed;
    std::string_view name;
    while (theme_variable_reference(*at.resolved, name)) {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            if (palette_entry_of_variable(name) == 0)
                failed = name;
            break;
        }
        const theme_variable& variable = found->second;
        if (variable.resolution.known) {
            at = variable.resolution.end;
            failed = variable.resolution.failed_name;
            break;
        }
        if (!passed.insert(name).second) {
            failed = name;
            cycle_start =
                static_cast<size_t>(std::find(walked.begin(), walked.end(), &variable) - walked.begin());
            break;
        }
        walked.push_back(&variable);
        names.push_back(name);
        at = {variable.definition, variable.path};
    }
    // Every variable passed before a cycle ends where this walk ended, whatever led to it. A walk
    // that enters a cycle at a member closes it there: at the member before it, reporting it. All
    // members are settled at once, so a later walk meets a settled member first, coming from
    // outside the cycle, and a cycle entered many times is walked round only once.
    const size_t before_cycle = std::min(cycle_start, walked.size());
    for (size_t i = 0; i < before_cycle; ++i)
        walked[i]->resolution = theme_variable_resolution{true, at, failed};
    // The names kept are those in the closing definitions, never one in the caller's value.
    for (size_t i = before_cycle; i < walked.size(); ++i) {
        const bool first = i == before_cycle;
        const theme_variable& closing = *walked[first ? walked.size() - 1 : i - 1];
        walked[i]->resolution = theme_variable_resolution{
            true, theme_resolved_value{closing.definition, closing.path}, first ? failed : names[i]};
    }
    if (!failed.empty())
        report_undefined(failed, *at.resolved, *at.path, errors);
    return at;
}

bool theme_variable_color_text(const value& v, std::string& out) {
    if (v.is_string()) {
        out = v.string_value();
        return true;
    }
    if (!v.is_array())
        return false;
    const value::array& a = v.elements();
    if (a.size() >= 2 && a[0].is_string() && palette_entry_of_name(a[0].string_value()) != 0)
        return palette_array_text(a, out);
    rgba8 c;
    if (!value_to_color(v, c))
        return false;
    out = palette_color_text(c);
    return true;
}
