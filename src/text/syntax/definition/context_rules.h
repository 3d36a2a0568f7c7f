// Reads the rule list of one context of a syntax definition into ParsedRule records.
#pragma once

#include "text/syntax/definition/parsed_syntax.h"

#include <set>
#include <string>
#include <vector>

class value;

// The member of an object value under key; null when the value is no object or has no such key.
const value* definition_member(const value& object, const char* key);

// context is null for a with_prototype list (meta rules then do not apply). Throws ParseException
// at the first bad rule.
void read_context_rules(const std::string& default_source, const value& rules, ParsedContext* context,
                        std::vector<ParsedRule>& out, std::set<std::string>& branch_point_names);
// Capture scopes by group number from an object keyed by decimal texts.
void read_rule_captures(const std::string& source, const value& rule, const value& captures,
                        std::vector<LocatedString>& out);
// "pop" beside push, set, embed and branch.
void read_rule_pop(const std::string& source, const value& rule, ParsedRule& parsed);
