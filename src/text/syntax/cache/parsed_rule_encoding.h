// The stored form of parsed syntaxes: what the parsed-syntax cache holds, and the rule lists
// whose digest names with_prototype copies.
#pragma once

#include "text/syntax/definition/parsed_syntax.h"

#include <map>
#include <string>
#include <vector>

class binary_input_stream;
class binary_output_stream;

// Rule lists nested deeper than this (through with_prototype) read as empty, and the rest of
// the payload with them.
inline constexpr int parsed_rules_max_depth = 256;

// Text, then the line and the column as u16 each (0xFFFF twice when there is no position).
void write_located_string(binary_output_stream& out, const LocatedString& text);
void write_located_list(binary_output_stream& out, const std::vector<LocatedString>& list);
// A u32 count, then each rule (nested with_prototype lists included).
void write_parsed_rules(binary_output_stream& out, const std::vector<ParsedRule>& rules);
void write_parsed_context(binary_output_stream& out, const ParsedContext& context);
void write_syntax_variables(binary_output_stream& out, const std::map<std::string, LocatedString>& variables);
// Every cached field; the branch point names are not stored.
void write_parsed_syntax(binary_output_stream& out, const ParsedSyntax& syntax);

// The readers never fail: short or damaged data gives empty or zero fields, every count is
// bounded by the bytes that remain and a text running past the end keeps what remains.
void read_located_string(binary_input_stream& in, LocatedString& out);
void read_parsed_rules(binary_input_stream& in, std::vector<ParsedRule>& out, int depth = 0);
void read_parsed_contexts(binary_input_stream& in, std::map<std::string, ParsedContext>& out);
void read_parsed_syntax(binary_input_stream& in, ParsedSyntax& out);
