// Names that reach into other syntax files, importing those files into a resolution, and the
// with_prototype copies of contexts.
#pragma once

#include "text/syntax/definition/parsed_syntax.h"
#include "text/syntax/resolve/resolved_syntax.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class definition_source;

// Starts with "scope:" or holds ".velvane-syntax", ".tmLanguage" or ".hidden-tmLanguage".
bool is_syntax_reference(std::string_view name);
// (file part, context name): split at the first '#' at or after the extension (the start of the
// name when it has none); without such a '#' the context is "main".
std::pair<std::string, std::string> split_syntax_reference(std::string_view name);
// file#reference, except for "$top_level_main" and syntax references.
std::string qualify_reference(const std::string& reference, const std::string& file);
// 32 lower-case hexadecimal digits of the MD5 of the rules' stored form (positions included).
std::string rule_list_hash(const std::vector<ParsedRule>& rules);
// hash::name, or file#hash::context for a qualified name.
std::string prototype_context_name(const std::string& name, const std::string& hash);

// Imports the syntax the reference names (once per resolution) and rewrites the reference to
// its qualified name. A syntax that cannot be loaded is logged and becomes an empty text.plain.
void import_syntax_reference(definition_source& build, resolution_work& work, std::string& reference);
// The name of target's copy that carries rules (hash being theirs), made with every context it
// reaches when missing. Throws ParseException past 25000 contexts.
std::string apply_with_prototype(definition_source& build, resolution_work& work, const std::string& target,
                                 const std::vector<ParsedRule>& rules, const std::string& hash);
