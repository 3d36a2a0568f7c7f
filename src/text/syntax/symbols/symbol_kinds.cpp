// The symbol kind table, compiled once, and the kind letters.
#include "text/syntax/symbols/symbol_kinds.h"

#include "text/scopes/selectors/scope_selector.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The uncompiled form of a table row: selector texts that share one kind. A kind may fill several
// rows, so that some of its selectors rank below those of other kinds.
struct kind_row {
    symbol_kind kind;
    std::vector<std::string> selectors;
};

// The list sits behind a pointer, so moving a row while the table's vector grows leaves the
// compiled list where it is.
struct compiled_kind_row {
    symbol_kind kind;
    std::unique_ptr<scope_selector_list> selectors;
};

// Built by the lambda on the first call and then shared by all callers; C++ makes the
// initialisation of a function's static thread-safe. Row order is part of the result, because the
// lookup stops at the first matching row: a path matching both the keyword row and a later one is
// a keyword.
const std::vector<compiled_kind_row>& kind_table() {
    static const std::vector<compiled_kind_row> table = [] {
        const std::vector<kind_row> rows = {
            {symbol_kind::keyword,
             {"keyword", "storage.modifier", "storage.type", "keyword.declaration", "variable.language",
              "constant.language"}},
            {symbol_kind::type,
             {"entity.name.type", "entity.name.class", "entity.name.enum", "entity.name.trait",
              "entity.name.struct", "entity.name.impl", "entity.name.interface", "entity.name.union"}},
            {symbol_kind::function,
             {"entity.name.function", "entity.name.method", "entity.name.macro",
              "meta.method entity.name.function"}},
            {symbol_kind::namespace_name, {"entity.name.module", "entity.name.namespace"}},
            {symbol_kind::navigation, {"entity.name.definition", "entity.name.label", "entity.name.section"}},
            {symbol_kind::markup,
             {"entity.other.attribute-name", "entity.name.tag", "meta.toc-list.id.html"}},
            {symbol_kind::variable, {"entity.name.constant", "entity.other.custom-property"}},
            {symbol_kind::type, {"support.type", "support.class"}},
            {symbol_kind::function,
             {"support.function", "meta.function-call variable.function",
              "meta.function-call support.function", "support.method", "meta.method-call variable.function"}},
            {symbol_kind::namespace_name, {"support.module", "support.namespace"}},
            {symbol_kind::variable,
             {"constant.other", "support.constant", "variable.other", "variable.parameter",
              "variable.other.member", "variable.other.readwrite.member"}},
        };
        std::vector<compiled_kind_row> out;
        for (const kind_row& row : rows)
            out.push_back({row.kind, std::make_unique<scope_selector_list>(row.selectors)});
        return out;
    }();
    return table;
}

} // namespace

// Tries the rows in table order, so a new row must be placed by priority and not next to others of
// its kind.
symbol_kind symbol_kind_of_scope(substring scope_path) {
    for (const compiled_kind_row& row : kind_table()) {
        if (row.selectors->matches(scope_path))
            return row.kind;
    }
    return symbol_kind::ambiguous;
}

// Works by plain text search in the path, not by selectors, and the first occurrence counts.
// "source.c entity.name.function.c" gives 'f', the character right after the 12 of "entity.name.".
// The passed kind matters only when no text rule applies.
uint8_t symbol_letter_of_scope(substring scope_path, symbol_kind kind) {
    const std::string_view text = scope_path.view();
    constexpr std::string_view entity_name = "entity.name.";
    constexpr std::string_view attribute_name = "entity.other.attribute-name";
    if (!scope_path.empty()) {
        // Checked before attribute names, so a path holding both takes its letter from here. A
        // path that ends right after the dot has no letter to give and falls through.
        const size_t name_at = text.find(entity_name);
        if (name_at != std::string_view::npos && name_at + entity_name.size() < text.size())
            return uint8_t(text[name_at + entity_name.size()]);
        const size_t attribute_at = text.find(attribute_name);
        if (attribute_at != std::string_view::npos) {
            const size_t after = attribute_at + attribute_name.size();
            // "source.css entity.other.attribute-name.class" gives 'c'. Without "source." anywhere
            // in the path, or without a character after the dot, the letter is 'a'.
            if (text.find("source.") != std::string_view::npos && after + 1 < text.size() &&
                text[after] == '.')
                return uint8_t(text[after + 1]);
            return 'a';
        }
        if (text.find("meta.toc-list.id.html") != std::string_view::npos)
            return 'i';
    }
    return uint8_t(symbol_kind_letter(kind));
}
