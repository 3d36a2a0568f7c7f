// Expanding the variables of menu resources, escaped where a command expands them again.
#include "text/builders/menus/menu_expansion.h"

#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "core/text/snippet_variable_references.h"
#include "core/text/unicode.h"
#include "platform/menu/menu_item.h"
#include "text/snippets/content/snippet_content.h"
#include "ui/resources/values/load_value_operation.h"
#include "ui/resources/values/menu_items.h"

#include <optional>
#include <string>
#include <utility>

namespace {

// A value as text the snippet expansion reads back as the value itself.
std::string escape_for_expansion(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

snippet_variables to_snippet_variables(const context_variable_map& variables, bool escaped) {
    snippet_variables out;
    for (const auto& [name, text] : variables)
        out.emplace(utf8_to_utf32(name), utf8_to_utf32(escaped ? escape_for_expansion(text) : text));
    return out;
}

// None when the text does not read as variable syntax: it is then kept as written. A stray "${"
// (in a ref or a message) would otherwise read as an unclosed field and take the rest of the text
// with it.
std::optional<std::string> expand_text(const std::string& text, const snippet_variables& variables) {
    const bool well_formed = walk_snippet_variable_references(
        text, [](const snippet_variable_reference& reference) { return reference.well_formed; });
    if (!well_formed)
        return std::nullopt;
    const std::u32string content = utf8_to_utf32(substring(text));
    snippet_expansion expansion;
    if (!expand_snippet_content(u32_range(content), variables, expansion))
        return std::nullopt;
    return utf32_to_utf8(u32_range(expansion.text));
}

struct menu_variables {
    snippet_variables plain;
    snippet_variables escaped;
};

void expand_strings(value& v, const menu_variables& variables, bool caption) {
    if (v.is_string()) {
        std::string& text = v.string_value();
        if (text.find('$') == std::string::npos)
            return;
        std::optional<std::string> plain = expand_text(text, variables.plain);
        if (!plain)
            return;
        // A command expands a text again only when it still holds '$'.
        if (caption || plain->find('$') == std::string::npos) {
            text = std::move(*plain);
            return;
        }
        if (std::optional<std::string> escaped = expand_text(text, variables.escaped))
            text = std::move(*escaped);
        return;
    }
    if (v.is_array()) {
        for (value& element : v.elements())
            expand_strings(element, variables, false);
        return;
    }
    if (v.kind() == value_kind::object)
        for (auto& [key, member] : v.members())
            expand_strings(member, variables, key == "caption" || key == "mnemonic");
}

} // namespace

void expand_menu_value(value& menu, const context_variable_map& variables) {
    const menu_variables converted{to_snippet_variables(variables, false),
                                   to_snippet_variables(variables, true)};
    expand_strings(menu, converted, false);
}

std::vector<menu_item_t> load_expanded_menu_items(resource_loader* resources, const char* name,
                                                  const context_variable_map& variables,
                                                  memory_arena& arena) {
    value merged;
    load_resource_values(name, resources, merged);
    expand_menu_value(merged, variables);
    menu_item_t holder;
    parse_menu_items(merged, holder, arena);
    return std::move(holder.children);
}
