// The parsed model of a syntax definition: located strings, rules, contexts and the syntax itself,
// shared by the definition readers, the parsed-syntax cache and resolution.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct LocatedString {
    std::string text;
    // (column << 16) | line, both from 0; -1 for none.
    int32_t position = -1;
};

enum class RuleAction : uint32_t { none = 0, push = 1, pop = 2, set = 3, embed = 4, branch = 5, fail = 6 };

struct ParsedRule {
    enum kind_type : uint32_t { match_rule = 0, include_rule = 1 };

    uint32_t kind = match_rule;
    std::string source;
    LocatedString pattern;
    LocatedString scope;
    std::vector<LocatedString> captures;
    RuleAction action = RuleAction::none;
    std::vector<LocatedString> targets;
    std::vector<ParsedRule> with_prototype;
    LocatedString embed_scope;
    LocatedString escape;
    std::vector<LocatedString> escape_captures;
    LocatedString branch_point;
    uint32_t pop_count = 0;
    LocatedString include;
    bool apply_prototype = false;
};

struct ParsedContext {
    enum merge_mode_type : uint8_t { merge_none = 0, merge_prepend = 1, merge_append = 2 };

    std::string source;
    int32_t position = -1;
    LocatedString meta_scope;
    LocatedString meta_content_scope;
    std::vector<ParsedRule> injected_rules;
    std::string meta_prototype;
    std::vector<ParsedRule> rules;
    int32_t clear_scopes = 0;
    uint8_t version = 1;
    uint8_t include_prototype = 1;
    uint8_t merge_mode = merge_none;
    uint8_t imported_main = 0;
};

struct ParsedSyntax {
    LocatedString name;
    LocatedString symbol_name;
    LocatedString first_line_match;
    LocatedString scope;
    std::vector<LocatedString> file_extensions;
    std::vector<LocatedString> hidden_file_extensions;
    std::vector<LocatedString> extends;
    bool hidden = false;
    std::map<std::string, ParsedContext> contexts;
    std::map<std::string, LocatedString> variables;
    // Only for the duplicate test while reading; not cached.
    std::set<std::string> branch_point_names;
};
