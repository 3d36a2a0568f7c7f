// The theme compiler.
#include "ui/resources/theme/compile/theme_compiler.h"

#include "core/base/log.h"
#include "ui/html/css/css_parser.h"
#include "ui/resources/theme/compile/theme_compile_state.h"
#include "ui/resources/theme/compile/theme_property_forms.h"
#include "ui/resources/theme/compile/theme_rule_conditions.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/theme/theme_palette.h"

#include <array>

namespace {

// Any opaque colours serve: they only tell whether colour text needs the palette to evaluate.
constexpr std::array<const char*, palette_entry_count> palette_stand_in_colors = {
    "#000000", "#ffffff", "#0000ff", "#ff0000", "#ffa500", "#ffff00",
    "#00ff00", "#00ffff", "#0000ff", "#800080", "#ff00ff"};

// Palette entries count from 1 and the array from 0, so entry 1 lands in out[0]. The names are
// built on the first call and live until the program ends, so views of them stay valid.
const std::array<std::string, palette_entry_count>& palette_variable_names() {
    static const std::array<std::string, palette_entry_count> names = [] {
        std::array<std::string, palette_entry_count> out;
        for (std::int32_t entry = 1; entry <= palette_entry_count; ++entry)
            out[entry - 1] = std::string("--") + palette_entry_name(entry);
        return out;
    }();
    return names;
}

// Base level first, the files of a level in their order.
std::vector<const theme_file*> compile_order(const std::vector<theme_level>& levels) {
    std::vector<const theme_file*> files;
    // The levels arrive with the base last, so they are walked backwards: levels {A, B, C} give
    // the files of C, then B, then A. The pointers lead into levels, which must outlive the
    // compile.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        for (const theme_file& file : *level)
            files.push_back(&file);
    return files;
}

void collect_variables(theme_compile_state& state, const std::vector<const theme_file*>& files) {
    for (const theme_file* file : files) {
        // A file that is a bare array of rules is valid and simply has no variables. Other wrong
        // documents are reported by compile_rules.
        if (!file->document.is_object())
            continue;
        const value* variables = theme_member(file->document, "variables");
        if (!variables)
            continue;
        if (!variables->is_object()) {
            theme_error_sink{file->path, state.errors}.add(*variables, "\"variables\" must be an object");
            continue;
        }
        // A later file replaces an earlier definition of the same name. The path is replaced with
        // it, so an error in the value names the file that really defined it.
        for (const auto& [name, definition] : variables->members())
            state.variables[name] = {&definition, &file->path};
    }
}

void add_palette_stand_ins(theme_compile_state& state) {
    for (std::size_t i = 0; i < palette_stand_in_colors.size(); ++i) {
        // The probe table keeps pointers to these declarations. A deque does not move its elements
        // when it grows at the end; a vector would leave the earlier pointers dangling.
        css_declaration& stand_in = state.palette_stand_ins.emplace_back();
        stand_in.name = palette_variable_names()[i];
        css_parser parser;
        parser.init(palette_stand_in_colors[i]);
        parser.parse_value(substring(), stand_in.values);
        state.probe_colors.insert(stand_in.name, &stand_in);
    }
}

void define_color_variables(theme_compile_state& state) {
    std::string text;
    for (const auto& [name, variable] : state.variables) {
        if (!theme_variable_color_text(*variable.definition, text))
            continue;
        if (!state.theme.define_color_variable(name, text))
            continue;
        const css_declaration* const* defined = state.theme.color_variables().find(substring(name));
        if (!defined)
            continue;
        state.own_colors.insert(substring(name), *defined);
        state.probe_colors.insert(substring(name), *defined);
    }
}

void compile_rule(theme_compile_state& state, const value& object, const std::string& path) {
    const theme_error_sink sink{path, state.errors};
    theme_rule rule;
    rule.selector = parse_theme_rule_selector(object, sink);
    // A rule without a class is dropped whole, before its properties are looked at.
    if (rule.selector.class_text.empty()) {
        sink.add(object, "\"class\" is required");
        return;
    }
    // Conditions are combined with &= and the loop goes on after a false one, so the remaining
    // keys are still checked and their errors reported. One false condition is enough to drop the
    // rule.
    bool kept = true;
    for (const auto& [key, written] : object.members()) {
        const theme_resolved_value v = resolve_theme_variable(state.variables, written, path, state.errors);
        // A value that came from a variable may stand in another file than the rule, so its errors
        // go to the path found while resolving it.
        const theme_error_sink value_sink{*v.path, state.errors};
        if (key == "id" || key == "class" || key == "attributes")
            continue;
        if (key == "settings")
            kept &=
                theme_settings_condition(*v.resolved, state.current, state.theme.settings_used, value_sink);
        else if (key == "platforms")
            kept &= theme_platforms_condition(*v.resolved, value_sink);
        else if (key == "parents")
            parse_theme_parents(*v.resolved, value_sink, rule.parents);
        else
            compile_theme_property(state, rule, key, *v.resolved, *v.path);
    }
    // Rules keep the order of compile_order, so those of the base level come first.
    if (kept)
        state.theme.rules.push_back(std::move(rule));
}

void compile_rules(theme_compile_state& state, const theme_file& file) {
    const theme_error_sink sink{file.path, state.errors};
    const value* rules = &file.document;
    if (file.document.is_object())
        rules = theme_member(file.document, "rules");
    // Without a "rules" key there is no value to point at, so the error is placed at the document.
    // One bad element further down is skipped and the others still compile.
    if (!rules || !rules->is_array()) {
        sink.add(rules ? *rules : file.document, "must be an array or an object with a \"rules\" key");
        return;
    }
    for (const value& element : rules->elements()) {
        if (!element.is_object()) {
            sink.add(element, "rules must be an object");
            continue;
        }
        compile_rule(state, element, file.path);
    }
}

void log_errors(const std::vector<load_error>& errors) {
    if (errors.empty())
        return;
    log_stream() << "Errors parsing theme:";
    for (const load_error& error : errors)
        log_stream() << "  " << format_load_error(error);
}

} // namespace

void load_from_values(compiled_theme& theme, const std::vector<theme_level>& levels, const settings& current,
                      std::vector<load_error>& errors) {
    theme_compile_state state{theme, current, errors, {}, {}, {}, {}};
    const std::vector<const theme_file*> files = compile_order(levels);
    for (const theme_file* file : files)
        theme.source_paths.push_back(file->path);
    // The variables of all files are gathered before any rule is compiled, so a rule in a base
    // file sees a value that a later file redefined. The colour tables must also be complete by
    // then, as properties are compiled with this state.
    collect_variables(state, files);
    add_palette_stand_ins(state);
    define_color_variables(state);
    for (const theme_file* file : files)
        compile_rules(state, *file);
    log_errors(errors);
    // Comes after the last rule has been appended, so that the index covers them all.
    theme.build_class_index();
    theme.finish_pending();
}
