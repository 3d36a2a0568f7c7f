// "key=value" lines as a map ordered by key bytes and back, the values keeping their line feeds:
// how the debug report reads and writes git's environment and config listings.
#pragma once

#include "core/text/substring.h"

#include <map>
#include <string>

// Each line split at its first '='; a line without one is skipped and a later key replaces an
// earlier one. The value keeps the line's line feed; a last line without one loses its trailing
// carriage returns.
std::map<std::string, std::string> parse_key_value_lines(substring text);
// Key, '=' and value for each entry in key order, nothing between them.
std::string format_key_value_lines(const std::map<std::string, std::string>& lines);
