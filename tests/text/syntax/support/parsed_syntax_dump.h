// A ParsedSyntax as a JSON value for golden comparisons; fields at their defaults are left out.
#pragma once

#include "text/syntax/definition/parsed_syntax.h"

class value;

namespace syntax_test {

value dump_parsed_syntax(const ParsedSyntax& syntax);

} // namespace syntax_test
