// Converting property-list grammars (".tmLanguage") into the parsed model the definition reader
// produces, so that resolution, caching and lexing are shared.
#pragma once

#include "core/text/substring.h"
#include "text/syntax/definition/parsed_syntax.h"
#include "text/syntax/values/plist_value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class definition_source;

struct GrammarRule;
using grammar_rule_ref = std::shared_ptr<const GrammarRule>;
// Scope per group number; an entry may be empty.
using grammar_captures = std::vector<substring>;

// One converted grammar rule. Texts are views into the property-list document, which outlives
// the conversion's rules.
struct GrammarRule {
    enum kind_type { match, begin, patterns, include };

    kind_type kind = match;
    substring path;
    // match: the pattern; begin: the begin pattern; include: the include text.
    substring pattern;
    substring end_pattern;
    substring name;
    substring content_name;
    grammar_captures captures;
    grammar_captures end_captures;
    std::vector<grammar_rule_ref> rules;
    bool apply_end_pattern_last = false;
};

// Reads the grammar at path (through build's loader, recorded as a dependency) into out.
// Throws ParseException at the first error; out is then partial.
void convert_tm_language(definition_source& build, substring path, ParsedSyntax& out);
// Converts a grammar read elsewhere.
void convert_tm_language_value(const plist_value& root, substring path, ParsedSyntax& out);

// None for a dictionary of no known rule type (logged).
std::optional<GrammarRule> convert_grammar_rule(const plist_value& rule, substring path);
void read_grammar_patterns(const plist_dict& dict, substring path, std::vector<grammar_rule_ref>& out);
// Grows the list to hold the largest group the member names; a second call on the same list
// replaces only the groups it names.
void read_grammar_captures(const plist_dict& dict, const interned_name* key, grammar_captures& out);
void append_grammar_rule(const GrammarRule& rule, ParsedSyntax& syntax, ParsedContext& context);
// "." then the key with '#', ':', '/' and '.' written as ".h", ".c", ".s" and "..".
std::string repository_context_name(substring key);
