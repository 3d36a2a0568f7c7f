// Which token scopes are symbols and how their text becomes a symbol name, gathered from meta
// info into selector sets; and the indexed symbols of a lexed text.
#pragma once

#include "text/scopes/selectors/scope_selector.h"
#include "text/snippets/regex/regex_transforms.h"
#include "text/storage/records/text_region.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SyntaxFinder;
struct meta_info_file;
struct scope_name;

// A run of lexed text: its length in code points and its interned scope path.
struct symbol_token_run {
    int64_t length = 0;
    const scope_name* scope = nullptr;
};

struct indexed_symbol {
    std::string name;
    text_region region;
    // The symbol name of the syntax whose base scope best matches the symbol's scope.
    std::string syntax_name;
    uint8_t kind = 0;
    uint8_t letter = 0;
    uint8_t definition = 1;
};

// Not shared between threads while symbols are indexed with it: the compiled transformations
// fill in on first use.
class symbol_index_settings {
public:
    // scope_symbol_names: each syntax's base scope with its symbol name.
    symbol_index_settings(const std::vector<meta_info_file>& files,
                          const std::map<std::string, std::string>& scope_symbol_names);
    symbol_index_settings(const std::vector<meta_info_file>& files, const SyntaxFinder& finder);
    symbol_index_settings(const symbol_index_settings&) = delete;
    symbol_index_settings& operator=(const symbol_index_settings&) = delete;

    scope_selector_list symbol_list;
    scope_selector_list symbol_list_exclusions;
    scope_selector_list indexed;
    scope_selector_list indexed_exclusions;
    scope_selector_list references;
    scope_selector_list reference_exclusions;
    scope_selector_list symbol_transformation_rules;
    std::vector<std::u32string> symbol_transformations;
    scope_selector_list index_transformation_rules;
    std::vector<std::u32string> index_transformations;
    scope_selector_list syntax_rules;
    std::vector<std::string> syntax_symbol_names;

    // The compiled transformation of rule i, parsed on first use; a parse error is logged and
    // what was compiled before it is kept.
    const std::vector<snippet_transform>& symbol_transformation(size_t rule);
    const std::vector<snippet_transform>& index_transformation(size_t rule);

private:
    std::vector<std::unique_ptr<std::vector<snippet_transform>>> compiled_symbol_transformations_;
    std::vector<std::unique_ptr<std::vector<snippet_transform>>> compiled_index_transformations_;
};

// Settings true: the string "1" or the boolean true; nothing else.
bool symbol_setting_is_true(const struct plist_value& v);

// The indexed symbols of text (code points) lexed into runs, in text order.
std::vector<indexed_symbol> index_symbols(const std::u32string& text,
                                          const std::vector<symbol_token_run>& runs,
                                          symbol_index_settings& settings);
