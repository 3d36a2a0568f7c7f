// Expanding the variables of menu command arguments.
#include "text/view/extras/menu_arguments.h"

#include "core/base/log.h"
#include "core/text/snippet_variable_references.h"
#include "core/text/unicode.h"
#include "text/snippets/content/snippet_content.h"

namespace {

// Every "$" starts a name or a closed "${...}"; a backslash escapes the next character.
bool variables_well_formed(const std::string& text) {
    return walk_snippet_variable_references(
        text, [](const snippet_variable_reference& reference) { return reference.well_formed; });
}

// Only the first failure in the process is logged; later ones return the text unchanged without a
// message.
void log_kept(const std::string& text) {
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    log_printf("Menu argument kept as written, its variables could not be read: %s", text.c_str());
}

} // namespace

// Works in two stages: the references are checked on the UTF-8 text first, then names, values and
// text are converted to UTF-32 for the snippet expander. A failure in either stage returns the
// original text, never a partial expansion.
std::string expand_menu_argument(const menu_variables& variables, const std::string& text) {
    if (!variables_well_formed(text)) {
        log_kept(text);
        return text;
    }
    snippet_variables converted;
    for (const auto& [name, v] : variables)
        converted.emplace(utf8_to_utf32(substring(name.data(), name.size())),
                          utf8_to_utf32(substring(v.data(), v.size())));
    const std::u32string content = utf8_to_utf32(substring(text.data(), text.size()));
    snippet_expansion expansion;
    if (!expand_snippet_content(u32_range(content), converted, expansion)) {
        log_kept(text);
        return text;
    }
    return utf32_to_utf8(u32_range(expansion.text));
}

// Walks the value recursively and rewrites strings where they stand. With head set to main,
// {"rev": ["$head", 3]} becomes {"rev": ["main", 3]}.
void expand_menu_arguments(const menu_variables& variables, value& arguments) {
    switch (arguments.kind()) {
    case value_kind::object:
        // Only member values are expanded; a key containing "$" stays as it is.
        for (auto& [key, member] : arguments.members())
            expand_menu_arguments(variables, member);
        break;
    case value_kind::array:
        for (value& element : arguments.elements())
            expand_menu_arguments(variables, element);
        break;
    case value_kind::string:
        // The expanded string is complete before the assignment replaces the value it was read
        // from.
        arguments = value(expand_menu_argument(variables, arguments.string_value()));
        break;
    default:
        break;
    }
}
