// The stored form of parsed rule lists: what the parsed-syntax cache holds and what names
// with_prototype copies by digest.
#pragma once

#include "text/syntax/definition/parsed_syntax.h"

#include <vector>

class binary_output_stream;

// Text, then the line and the column as u16 each (0xFFFF twice when there is no position).
void write_located_string(binary_output_stream& out, const LocatedString& text);
void write_located_list(binary_output_stream& out, const std::vector<LocatedString>& list);
// A u32 count, then each rule (nested with_prototype lists included).
void write_parsed_rules(binary_output_stream& out, const std::vector<ParsedRule>& rules);
