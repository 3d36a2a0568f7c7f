// A syntax after resolution: variables substituted, includes and prototypes inlined, references
// imported and with_prototype copies made, so every context is one flat list of match rules.
#pragma once

#include "text/syntax/definition/parsed_syntax.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ResolvedRule {
    std::string pattern;
    std::string scope;
    std::vector<std::string> captures;
    RuleAction action = RuleAction::none;
    std::vector<std::string> targets;
    std::string embed_scope;
    std::string escape;
    std::vector<std::string> escape_captures;
    std::string branch_point;
    int32_t pop_count = 0;
};

struct ResolvedContext {
    std::string source;
    int32_t position = -1;
    std::string meta_scope;
    std::string meta_content_scope;
    std::vector<ResolvedRule> rules;
    int32_t clear_scopes = 0;
    uint8_t version = 1;
};

struct ResolvedSyntax {
    std::string name;
    std::string symbol_name;
    std::string first_line_match;
    std::string scope;
    std::vector<std::string> file_extensions;
    std::vector<std::string> hidden_file_extensions;
    bool hidden = false;
    std::map<std::string, ResolvedContext> contexts;
    // The empty name is 0; the others 1, 2 ... in the order first met.
    std::map<std::string, int32_t> branch_points;
};

// The contexts being resolved and the names still to resolve. Imports and with_prototype copies
// add to both while the names are walked.
struct resolution_work {
    std::map<std::string, ParsedContext> contexts;
    std::vector<std::string> worklist;
    // Imported files that were property-list grammars.
    std::set<std::string> grammar_files;

    // Inserts or replaces the context and queues its name.
    ParsedContext& add(const std::string& name, ParsedContext context);
};
